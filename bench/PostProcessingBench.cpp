// Post-processing throughput: a recording of 16 continuous channels at
// 40 kHz of noise with a spike every 10 ms, post-processed with RMS
// detection on every channel into a map file; prints the seconds of signal
// processed per second of CPU time (the run and its writer, one core).
//   sorvale_postprocessing_bench [SECONDS]        (default 20)

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/CpuTime.h"
#include "bench/SpikyRecording.h"
#include "platform/ShellServices.h"
#include "postprocessing/ChannelRows.h"
#include "postprocessing/ConversionWorkspace.h"
#include "postprocessing/PostProcessingRun.h"

namespace {

constexpr int kChannels = bench::kSpikyChannels;
constexpr float kRateKHz = bench::kSpikyRateKHz;


}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 20;
  if (seconds <= 0) return 2;
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "sorvale_pp_bench";
  std::filesystem::create_directories(folder / "out");
  const std::string file = (folder / "rec.map").string();
  bench::WriteSpikyRecording(file, seconds);

  CConversionWorkspace workspace;
  workspace.SetInputFolder(folder.string());
  workspace.SetOutputFolder((folder / "out").string());
  CChannelRows rows(workspace);
  rows.ReadMapChannels(file);
  for (CPostProcessingChannel& row : rows.Rows())
    row.SetParams({1, 1, 1, 1, 3, 0, 1, 1.0f, 1.0f, 0.5f, 5.0, 1000.0f, 0, ""});
  CHeadlessShell shell;
  CPostProcessingRun run(workspace, rows, shell);
  run.SetCheckedFiles({file});

  const double start = bench::CpuSeconds();
  if (!run.OnStartStop()) return 1;
  do run.RunStep();
  while (run.GetState() != EPostProcessingState::eIdle || run.HasGraph());
  const double cpu = bench::CpuSeconds() - start;
  std::filesystem::remove_all(folder);
  if (!run.GetFailure().empty()) {
    std::fprintf(stderr, "%s\n", run.GetFailure().c_str());
    return 1;
  }
  std::printf("post-processing: %d s of %d channels at %.0f kHz in %.2f s CPU: %.1fx real time\n", seconds, kChannels,
              double(kRateKHz), cpu, seconds / cpu);
  return 0;
}
