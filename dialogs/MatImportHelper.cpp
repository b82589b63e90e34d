#include "dialogs/MatImportHelper.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "dialogs/MatImportFrames.h"
#include "dialogs/MatImportReading.h"
#include "platform/HelperProcess.h"
#include "platform/mat/MatioLibrary.h"

namespace {

constexpr uint64_t kMiB = 1 << 20;
// Memory any file may take, and what each of its bytes may add: a deflated
// byte inflates to at most 1032, each of them a sample that takes 8 as a
// double.
constexpr uint64_t kBaseMemory = 64 * kMiB;
constexpr uint64_t kMemoryPerFileByte = 1032 * 8;
// Processor seconds any file may take, and the bytes each further second is
// for: a file of small variables, a few dozen bytes each, is listed at
// several megabytes a second.
constexpr unsigned kBaseCpuSeconds = 4;
constexpr uint64_t kBytesPerCpuSecond = 2 * kMiB;
// Seconds the helper may go without using the processor.
constexpr unsigned kIdleSeconds = 8;

bool ParseNumber(const char* text, uint64_t& value) {
  if (!text || !*text) return false;
  char* end = nullptr;
  errno = 0;
  const unsigned long long parsed = std::strtoull(text, &end, 10);
  if (errno != 0 || *end != '\0') return false;
  value = parsed;
  return true;
}

}  // namespace

SMatImportLimits MatImportLimits(uint64_t fileBytes) {
  SMatImportLimits limits;
  const uint64_t physical = uint64_t(sysconf(_SC_PHYS_PAGES)) * uint64_t(sysconf(_SC_PAGESIZE));
  const uint64_t justified = fileBytes > UINT64_MAX / kMemoryPerFileByte ? UINT64_MAX : fileBytes * kMemoryPerFileByte;
  limits.memoryBytes = kBaseMemory + std::min(justified, std::max(physical, kBaseMemory));
  limits.cpuSeconds =
      kMatImportBuildSlowdown * (kBaseCpuSeconds + static_cast<unsigned>(std::min<uint64_t>(fileBytes / kBytesPerCpuSecond, 86400)));
  limits.idleSeconds = kIdleSeconds;
  return limits;
}

bool WriteMatImportFrames(const std::string& path, int fd) {
  CImportFrameWriter writer(fd);
  CMatImportReading reading;
  std::string why;
  if (!reading.Open(path, why)) return writer.Text(EImportFrame::eCannotOpen, why) && writer.Flush();
  bool connected = true;
  std::string refusal;
  const bool read = reading.Read(
      [&](const std::string& text) { connected = writer.Text(EImportFrame::eMessage, text) && connected; }, refusal);
  if (!read) return writer.Text(EImportFrame::eRefusal, refusal) && writer.Flush() && connected;
  const std::vector<SImportChannel>& channels = reading.Channels();
  if (!writer.Channels(channels) || !writer.Flush()) return false;
  std::vector<uint32_t> counts;
  std::vector<double> rates;
  for (const SImportChannel& channel : channels) {
    counts.push_back(channel.sampleCount);
    rates.push_back(channel.rateKHz);
  }
  std::vector<int16_t> block;
  const bool sent = ForEachImportBlock(counts, ImportBlockSizes(rates), [&](size_t j, uint32_t first, uint32_t n) {
    block.resize(n);
    reading.Samples(j, first, n, block.data());
    return writer.Samples(static_cast<uint32_t>(j), block.data(), n);
  });
  return sent && writer.End();
}

int RunMatImportHelperIfAsked(int argc, char** argv) {
  if (argc < 2 || std::strcmp(argv[1], kMatImportHelperArgument) != 0) return -1;
  // sorvale --sorvale-mat-import-reader PARENT CPU-SECONDS MEMORY-BYTES PATH
  uint64_t parent = 0, cpu = 0, memory = 0;
  if (argc != 6 || !ParseNumber(argv[2], parent) || !ParseNumber(argv[3], cpu) || !ParseNumber(argv[4], memory))
    return 2;
  // The libraries are loaded before the limits, which then bound only what
  // reading the file takes.
  std::string why;
  (void)matlayer::LoadMatio(why);
  if (!HelperLimits(static_cast<pid_t>(parent), static_cast<unsigned>(cpu), memory)) return 3;
  return WriteMatImportFrames(argv[5], kHelperChannelFd) ? 0 : 4;
}
