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
#include <random>
#include <string>
#include <vector>

#include "platform/ShellServices.h"
#include "postprocessing/ChannelRows.h"
#include "postprocessing/ConversionWorkspace.h"
#include "postprocessing/PostProcessingRun.h"
#include "tests/support/MapFileBuilder.h"

namespace {

constexpr int kChannels = 16;
constexpr float kRateKHz = 40.0f;
constexpr int kBlock = 400;  // 10 ms

double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

void WriteRecording(const std::string& path, int seconds) {
  mapbuild::CMapFileBuilder b;
  b.Header({.endTime = double(seconds)});
  b.System({.boards = 1});
  b.Board({.channelRecords = kChannels, .analogIn = kChannels, .digitalIn = 16});
  for (int c = 0; c < kChannels; ++c) {
    mapbuild::SChannelFields ch = mapbuild::Continuous(uint16_t(10001 + c), "Elec" + std::to_string(c + 1), kBlock + 2);
    ch.rateKHz = kRateKHz;
    b.Channel(ch);
  }
  b.Group({});
  std::mt19937 rng(3);
  std::vector<int16_t> samples(kBlock);
  const int blocks = seconds * int(kRateKHz * 1000) / kBlock;
  for (int i = 0; i < blocks; ++i) {
    mapbuild::CBoardItems items;
    for (int c = 0; c < kChannels; ++c) {
      for (int16_t& v : samples) v = int16_t(int(rng() % 201) - 100);
      for (int k = 0; k < 4; ++k) samples[200 + k] = int16_t(k == 1 ? 3000 : 1500);
      items.Analog(int16_t(10001 + c), samples, uint32_t(i * kBlock));
    }
    b.BoardData(1, items);
  }
  b.EndMark();
  b.Save(path);
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 20;
  if (seconds <= 0) return 2;
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "sorvale_pp_bench";
  std::filesystem::create_directories(folder / "out");
  const std::string file = (folder / "rec.map").string();
  WriteRecording(file, seconds);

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

  const double start = CpuSeconds();
  if (!run.OnStartStop()) return 1;
  do run.RunStep();
  while (run.GetState() != EPostProcessingState::eIdle || run.HasGraph());
  const double cpu = CpuSeconds() - start;
  std::filesystem::remove_all(folder);
  if (!run.GetFailure().empty()) {
    std::fprintf(stderr, "%s\n", run.GetFailure().c_str());
    return 1;
  }
  std::printf("post-processing: %d s of %d channels at %.0f kHz in %.2f s CPU: %.1fx real time\n", seconds, kChannels,
              double(kRateKHz), cpu, seconds / cpu);
  return 0;
}
