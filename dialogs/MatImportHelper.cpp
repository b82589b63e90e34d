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
constexpr uint64_t kSamplesPerFileByte = 1032;
constexpr uint64_t kBytesPerSample = 8;
// Processor seconds any file may take, and the bytes each further second is
// for: a file of small variables, a few dozen bytes each, is listed at
// several megabytes a second.
constexpr unsigned kBaseCpuSeconds = 4;
constexpr uint64_t kBytesPerCpuSecond = 2 * kMiB;
// Processor time per declared sample: inflated, checked, turned to 16 bits
// and handed on in about 60 ns on an idle machine; a busy one, whose cores
// share their caches, takes up to three times that.
constexpr uint64_t kCpuNanosecondsPerSample = 200;
constexpr unsigned kMaxCpuSeconds = 86400;
// Seconds the helper may go without using the processor.
constexpr unsigned kIdleSeconds = 8;

uint64_t SaturatingProduct(uint64_t a, uint64_t b) { return b != 0 && a > UINT64_MAX / b ? UINT64_MAX : a * b; }

// The processor seconds the samples take, up to a day.
unsigned CpuSecondsOfSamples(uint64_t samples) {
  const uint64_t nanoseconds = SaturatingProduct(samples, kCpuNanosecondsPerSample * kMatImportBuildSlowdown);
  return static_cast<unsigned>(std::min<uint64_t>(nanoseconds / 1000000000 + 1, kMaxCpuSeconds));
}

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
  // The samples a file can hold: as many as its bytes inflate to, and memory takes.
  const uint64_t samples =
      std::min(SaturatingProduct(fileBytes, kSamplesPerFileByte), std::max(physical, kBaseMemory) / kBytesPerSample);
  limits.memoryBytes = kBaseMemory + samples * kBytesPerSample;
  limits.cpuSeconds =
      kMatImportBuildSlowdown *
      (kBaseCpuSeconds + static_cast<unsigned>(std::min<uint64_t>(fileBytes / kBytesPerCpuSecond, kMaxCpuSeconds)));
  limits.cpuCeilingSeconds = limits.cpuSeconds + CpuSecondsOfSamples(samples);
  limits.idleSeconds = kIdleSeconds;
  return limits;
}

unsigned MatImportCpuSeconds(const SMatImportLimits& limits, uint64_t elements) {
  const unsigned raised = limits.cpuSeconds + CpuSecondsOfSamples(elements);
  return std::max(limits.cpuSeconds, std::min(raised, limits.cpuCeilingSeconds));
}

bool WriteMatImportFrames(const std::string& path, int fd, const std::function<void(uint64_t elements)>& declared) {
  CImportFrameWriter writer(fd);
  CMatImportReading reading;
  reading.SetDeclaredSamples(declared);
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
  // sorvale --sorvale-mat-import-reader PARENT CPU-SECONDS CPU-CEILING MEMORY-BYTES PATH
  uint64_t parent = 0, cpu = 0, ceiling = 0, memory = 0;
  if (argc != 7 || !ParseNumber(argv[2], parent) || !ParseNumber(argv[3], cpu) || !ParseNumber(argv[4], ceiling) ||
      !ParseNumber(argv[5], memory) || cpu > UINT32_MAX || ceiling > UINT32_MAX)
    return 2;
  SMatImportLimits limits;
  limits.cpuSeconds = static_cast<unsigned>(cpu);
  limits.cpuCeilingSeconds = static_cast<unsigned>(ceiling);
  // The libraries are loaded before the limits, which then bound only what
  // reading the file takes.
  std::string why;
  (void)matlayer::LoadMatio(why);
  if (!HelperLimits(static_cast<pid_t>(parent), limits.cpuSeconds, limits.cpuCeilingSeconds, memory)) return 3;
  // The processor time follows the samples the file declares, as they are
  // met; a limit that cannot be raised stays as it was.
  const auto declared = [&](uint64_t elements) { (void)RaiseHelperCpuLimit(MatImportCpuSeconds(limits, elements)); };
  return WriteMatImportFrames(argv[6], kHelperChannelFd, declared) ? 0 : 4;
}
