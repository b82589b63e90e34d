// libFuzzer target: arbitrary bytes as a MAT file, read variable by variable
// through the MAT layer (matOpen, matGetNextVariable, matClose), each array
// walked through the array functions the importer uses.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "platform/mat/MatFile.h"
#include "platform/mat/MxArray.h"

namespace {

volatile double g_sink = 0;

void Walk(const mxArray* array, int depth) {
  if (!array || depth > 8) return;
  const mwSize elements = mxGetNumberOfElements(array);
  const mwSize dimensions = mxGetNumberOfDimensions(array);
  const mwSize* dims = mxGetDimensions(array);
  mwSize product = 1;
  for (mwSize d = 0; d < dimensions; ++d) product *= dims[d];
  FUZZ_CHECK(dimensions == 0 || product == elements);
  FUZZ_CHECK(mxGetM(array) * mxGetN(array) == elements);
  g_sink = g_sink + mxGetScalar(array);
  if (const double* values = mxGetPr(array)) {
    for (mwSize i = 0; i < elements; ++i) g_sink = g_sink + values[i];
  }
  if (const mxChar* chars = mxGetChars(array)) {
    for (mwSize i = 0; i < elements; ++i) g_sink = g_sink + chars[i];
    if (char* text = mxArrayToString(array)) mxFree(text);
  }
  if (mxIsStruct(array)) {
    const int fields = mxGetNumberOfFields(array);
    for (int f = 0; f < fields; ++f) {
      const char* name = mxGetFieldNameByNumber(array, f);
      FUZZ_CHECK(name != nullptr);
      for (mwSize i = 0; i < elements; ++i) Walk(mxGetField(array, i, name), depth + 1);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzzing::WriteInputFile("input.mat", data, size);
  FUZZ_CHECK(!path.empty());
  MATFile* file = matOpen(path.c_str(), "r");
  if (!file) return 0;
  for (int count = 0; count < 10000; ++count) {
    const char* name = nullptr;
    mxArray* array = matGetNextVariable(file, &name);
    if (!array) break;
    FUZZ_CHECK(name != nullptr);
    Walk(array, 0);
    mxDestroyArray(array);
  }
  std::string error;
  (void)MatCloseReporting(file, error);
  return 0;
}
