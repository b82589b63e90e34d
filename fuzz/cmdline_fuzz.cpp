// libFuzzer target: arbitrary text as the program's command line: the start
// mode, the batch line (files, format, folder, channel list) and the slash
// form of the MATLAB job.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string line(reinterpret_cast<const char*>(data), size);

  const SCommandLine parsed = ParseCommandLine(line);
  switch (parsed.mode) {
    case EStartMode::eInteractive:
    case EStartMode::eOpenFile:
    case EStartMode::ePostProcessingFolder:
      break;
    case EStartMode::eBatch: {
      FUZZ_CHECK(parsed.batchFormat >= 0 && parsed.batchFormat < 7);
      // A number above the highest channel stays in the list (it names no
      // channel, so the job converts nothing) but is never a range's start
      // for more: at most one such number per item of the list.
      const size_t items = static_cast<size_t>(std::count(line.begin(), line.end(), ',')) + 1;
      const size_t above = static_cast<size_t>(std::count_if(parsed.batchChannels.begin(), parsed.batchChannels.end(),
                                                             [](uint32_t c) { return c > kMaxCommandLineChannel; }));
      FUZZ_CHECK(above <= items);
      // A refused channel list restricts nothing it could be run with.
      if (!parsed.batchLineProblem.empty()) FUZZ_CHECK(parsed.batchChannels.empty());
      (void)BatchLineProblem(parsed);
      break;
    }
    case EStartMode::eSlashJob: {
      const SSlashJob job = ParseSlashJob(parsed.slashLine);
      FUZZ_CHECK(job.sourceFile.size() <= line.size() && job.outputFile.size() <= line.size());
      break;
    }
  }
  // Any line may also reach the slash parser (the program passes it the
  // line as typed).
  (void)ParseSlashJob(line);

  // The same text as separate arguments joined again.
  std::vector<std::string> words;
  size_t start = 0;
  for (size_t i = 0; i <= line.size() && words.size() < 64; ++i) {
    if (i == line.size() || line[i] == ' ' || line[i] == '\0') {
      words.push_back(line.substr(start, i - start));
      start = i + 1;
    }
  }
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  (void)JoinArguments(static_cast<int>(argv.size() - 1), argv.data());
  return 0;
}
