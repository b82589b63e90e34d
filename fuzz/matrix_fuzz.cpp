// libFuzzer target: arbitrary bytes as a binary matrix file (.mtc) read back
// into a text matrix, with every header line chosen by the input's first byte.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "recording/MatrixFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t bits = data[0];
  const std::string mtc = fuzzing::WriteInputFile("input.mtc", data + 1, size - 1);
  FUZZ_CHECK(!mtc.empty());

  SMatrixTextOptions options;
  options.m_bMatrixDate = bits & 1;
  options.m_bMatrixFirstTimestamp = (bits >> 1) & 1;
  options.m_bMatrixChannelNumber = (bits >> 2) & 1;
  options.m_bMatrixChannelMode = (bits >> 3) & 1;
  options.m_bMatrixSamplingRate = (bits >> 4) & 1;

  CMatrixFile matrix;
  const bool opened = matrix.OpenForText(mtc, fuzzing::WorkFolder() + "/output.txt", options);
  int more = opened ? 1 : 0;
  for (int chunks = 0; more && chunks < 1000000; ++chunks) more = matrix.WriteTextRows();
  FUZZ_CHECK(!more);
  const bool closed = matrix.Close();
  // A close that reports success left a complete text and no error.
  if (opened && closed) FUZZ_CHECK(matrix.IsTextComplete() && matrix.GetError().empty());
  if (!closed) FUZZ_CHECK(!matrix.GetError().empty() || !opened);
  return 0;
}
