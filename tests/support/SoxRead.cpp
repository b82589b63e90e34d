/*
 * Reads WAVE files back through the sox tools run as child programs: sox writes raw signed 16-bit
 * little-endian samples to standard output, and soxi reports one property.
 */
#include "tests/support/SoxRead.h"

#include "platform/LeBytes.h"
#include "tests/support/RunProgram.h"

std::vector<int16_t> SoxSamples(const std::string& path) {
  const SProgramRun run =
      RunProgram("/usr/bin/sox", {path, "-t", "raw", "-e", "signed-integer", "-b", "16", "-L", "-"});
  std::vector<int16_t> samples;
  // An odd trailing byte is dropped.
  for (size_t i = 0; run.exitCode == 0 && i + 1 < run.out.size(); i += 2)
    samples.push_back(le::GetI16(reinterpret_cast<const uint8_t*>(run.out.data()), i));
  return samples;
}

std::string Soxi(const std::string& option, const std::string& path) {
  const SProgramRun run = RunProgram("/usr/bin/soxi", {option, path});
  return run.exitCode == 0 ? run.out.substr(0, run.out.find('\n')) : "soxi failed: " + run.err;
}
