// libFuzzer target: arbitrary bytes as a MAT file, read variable by variable
// through the MAT layer (matOpen, matGetNextVariable, matClose), each array
// walked through the array functions the importer uses, and read again the
// way the import reads it (each variable's head first, only the char and
// double arrays then read whole).
//
// MAT 7.3 files are left out: HDF5 faults on damaged ones (hangs and
// crashes inside its global heap and its caches) that no check before it can
// stop. The import reads them only in its reader process, which those faults
// end; mat_import_fuzz takes them down that road.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "platform/mat/MatFile.h"
#include "platform/mat/MatSelectiveReader.h"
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

// A file read as MAT 7.3: the MAT header's version 0x0200, in either byte order.
bool IsMat73(const uint8_t* data, size_t size) {
  if (size < 128) return false;
  if (data[126] == 'I' && data[127] == 'M') return data[124] == 0x00 && data[125] == 0x02;
  if (data[126] == 'M' && data[127] == 'I') return data[124] == 0x02 && data[125] == 0x00;
  return false;
}

// The import's way: heads first, the char and double arrays read whole.
void ReadChosen(const std::string& path) {
  std::string error;
  auto reader = matlayer::CMatSelectiveReader::Open(path, error);
  if (!reader) {
    FUZZ_CHECK(!error.empty());
    return;
  }
  matlayer::SMatVariableInfo info;
  for (int count = 0; count < 10000 && reader->Next(info); ++count) {
    FUZZ_CHECK(info.dims.size() >= 2);
    if (info.count == 0 || (info.classId != mxCHAR_CLASS && info.classId != mxDOUBLE_CLASS)) continue;
    MxArrayPtr array = reader->Read();
    if (!array) {
      FUZZ_CHECK(!reader->Error().empty());
      break;
    }
    FUZZ_CHECK(mxGetClassID(array.get()) == info.classId && mxGetNumberOfElements(array.get()) == info.count);
    Walk(array.get(), 0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (IsMat73(data, size)) return 0;
  const std::string path = fuzzing::WriteInputFile("input.mat", data, size);
  FUZZ_CHECK(!path.empty());
  ReadChosen(path);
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
