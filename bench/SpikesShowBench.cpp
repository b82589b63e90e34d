// The segmentation-results window under load, on a display (xvfb-run):
//  1. a full repaint of a window of 16 spike channels that hold 1000
//     segments each (goal: under 50 ms), drawn into an off-screen bitmap
//     and on the screen;
//  2. post-processing (16 channels at 40 kHz, a spike every 10 ms, RMS
//     detection) with the window open and painting, against the same run
//     without it, in CPU time (goal: within 1.2x).
//   xvfb-run -a build/bench/sorvale_spikesshow_bench [SECONDS]   (default 5)

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/init.h>
#include <wx/utils.h>

#include "bench/CpuTime.h"
#include "bench/SpikyRecording.h"
#include "display/DlgSpikesShow.h"
#include "display/wx/DlgSpikesShowFace.h"
#include "filters/PipeRecords.h"
#include "platform/Profile.h"
#include "platform/ShellServices.h"
#include "platform/wx/WxEventLoop.h"
#include "postprocessing/ChannelRows.h"
#include "postprocessing/ConversionWorkspace.h"
#include "postprocessing/PostProcessingRun.h"
#include "postprocessing/SpikesWindowLink.h"
#include "tests/support/TempDir.h"

namespace {

constexpr int kChannels = bench::kSpikyChannels;
constexpr float kRateKHz = bench::kSpikyRateKHz;

double WallMs(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

void Pump(IEventLoop& loop) {
  while (loop.PumpOnce()) {
  }
  wxTheApp->ProcessPendingEvents();
}

// The window's owner: receives the run-state codes.
class CParent : public CWindow {
 public:
  using CWindow::CWindow;
};

// 1. A full repaint of 16 channels holding 1000 segments each.
void BenchRepaint(CWxEventLoop& loop, const std::string& folder) {
  const std::string settings = folder + "/counts.ini";
  for (int unit = 0; unit < 9; ++unit)
    WritePrivateProfileString("Post Processing Defaults", "DisplaySpikesCount" + std::to_string(unit), "1000",
                              settings);
  CParent parent(loop);
  CDlgSpikesShow* window = nullptr;
  window = new CDlgSpikesShow(parent, &window);
  CDlgSpikesShowFace face(*window, nullptr);
  CFilterRMSSpikeDetectionParams rms;
  CFilterContDigitSpikeDetectionParams contDigit;
  rms.Create(kChannels, 0);
  contDigit.Create(0, 0);
  for (int c = 0; c < kChannels; ++c) {
    SRMSChannelOptions e;
    e.sourceChannel = uint16_t(10001 + c);
    e.spikeChannel = uint16_t(20001 + c);
    e.frontEnd = kRateKHz * 1000;
    e.preMs = 0.25f;
    e.postMs = 0.5f;
    e.spikeName = "Elec" + std::to_string(c + 1) + "_s";
    rms.AddChannel(e);
  }
  window->Init(&rms, &contDigit, &parent, settings);
  face.Widget()->SetSize(1200, 900);
  Pump(loop);
  std::mt19937 rng(7);
  std::vector<int16_t> samples(30);
  piperec::Bytes record;
  for (int c = 0; c < kChannels; ++c) {
    piperec::Bytes level;
    piperec::BuildLevelDefinition(level,
                                  {.number = uint16_t(20001 + c), .samplingRate = kRateKHz * 1000.0, .name = "s"},
                                  {.blockSize = 30, .preTime = 0.25f, .postTime = 0.5f});
    window->OnDisplayRecord(level.data());
    for (int i = 0; i < 1000; ++i) {
      for (size_t k = 0; k < samples.size(); ++k) samples[k] = int16_t((k == 10 ? 1500 : 0) + int(rng() % 400) - 200);
      piperec::BuildDataRecord(record, {uint16_t(20001 + c), uint8_t(i % 4), uint32_t(i * 400), 0}, samples.data(),
                               samples.size());
      window->OnDisplayRecord(record.data());
    }
  }
  Pump(loop);
  wxWindow* canvas = face.Canvas();
  const wxSize size = canvas->GetClientSize();
  wxBitmap bitmap(size);
  wxMemoryDC memory(bitmap);
  constexpr int kRounds = 20;
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kRounds; ++i) {
    face.Render(memory);
  }
  const double offscreen = WallMs(start) / kRounds;
  start = std::chrono::steady_clock::now();
  for (int i = 0; i < kRounds; ++i) {
    wxClientDC client(canvas);
    face.Render(client);
  }
  const double onscreen = WallMs(start) / kRounds;
  std::printf(
      "repaint of %d channels x 1000 segments (%dx%d): off-screen %.1f ms, on screen %.1f ms; goal 50 ms: "
      "%.2fx and %.2fx of it\n",
      kChannels, size.x, size.y, offscreen, onscreen, offscreen / 50.0, onscreen / 50.0);
  window->ExecuteCommand(IDCANCEL);
  Pump(loop);
}

// 2. One post-processing run stepped as the dialog steps it, with the toolkit's
// events (paints included) handled after every step; its CPU seconds.
double RunPostProcessing(CWxEventLoop& loop, const std::string& folder, const std::string& file, bool window) {
  CConversionWorkspace workspace;
  workspace.SetInputFolder(folder);
  workspace.SetOutputFolder(folder + "/out");
  workspace.SetPath(folder + "/work.ini");
  CChannelRows rows(workspace);
  rows.ReadMapChannels(file);
  for (CPostProcessingChannel& row : rows.Rows())
    row.SetParams({1, 1, 1, 1, 3, 0, 1, 1.0f, 1.0f, 0.5f, 5.0, 1000.0f, 0, ""});
  CHeadlessShell shell;
  CPostProcessingRun run(workspace, rows, shell);
  CParent parent(loop);
  CSpikesWindowLink link(parent);
  std::unique_ptr<CDlgSpikesShowFace> face;
  link.SetFaceMaker([&](CDlgSpikesShow& w) {
    face = std::make_unique<CDlgSpikesShowFace>(w, nullptr);
    face->Widget()->SetSize(1200, 900);
  });
  run.SetSpikesWindow(&link);
  run.SetShowSegmentation(window ? 1 : 0);
  run.SetCheckedFiles({file});
  const double start = bench::CpuSeconds();
  if (!run.OnStartStop()) return -1;
  // A step every 10 ms, as the dialog's timer makes them, with the toolkit's
  // events (the window's paints) handled in between.
  auto next = std::chrono::steady_clock::now();
  do {
    run.RunStep();
    next += std::chrono::milliseconds(10);
    do Pump(loop);
    while (std::chrono::steady_clock::now() < next && (wxMilliSleep(1), true));
  } while (run.GetState() != EPostProcessingState::eIdle || run.HasGraph());
  const double cpu = bench::CpuSeconds() - start;
  if (link.Window()) {
    int kept = 0;
    for (int i = 0; i < link.Window()->GetCount(); ++i)
      for (int unit = 0; unit < CAdapterSegmentedParams::kUnits; ++unit)
        kept += static_cast<CAdapterSortedSegments*>(link.Window()->GetAt(i))->UnitSegmentCount(unit);
    std::printf("  the window showed %d channels, %d segments at the end\n", link.Window()->GetCount(), kept);
    link.Window()->ExecuteCommand(IDCANCEL);
  }
  Pump(loop);
  if (!run.GetFailure().empty()) std::fprintf(stderr, "%s\n", run.GetFailure().c_str());
  return cpu;
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 5;
  if (seconds <= 0) return 2;
  wxApp::SetInstance(new wxApp);
  int toolkitArgc = 1;
  if (!wxEntryStart(toolkitArgc, argv)) {
    std::fprintf(stderr, "no display: run under xvfb-run\n");
    return 1;
  }
  wxTheApp->CallOnInit();
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "sorvale_spikesshow_bench";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder / "out");
  CScopedEnv home("SORVALE_HOME", folder.string());
  {
    CWxEventLoop loop;
    BenchRepaint(loop, folder.string());
    const std::string file = (folder / "rec.map").string();
    bench::WriteSpikyRecording(file, seconds);
    double without = 1e9, with = 1e9;
    for (int i = 0; i < 2; ++i) {
      without = std::min(without, RunPostProcessing(loop, folder.string(), file, false));
      with = std::min(with, RunPostProcessing(loop, folder.string(), file, true));
    }
    std::printf(
        "post-processing %d s of %d channels, a step every 10 ms: %.2f s CPU without the window, %.2f s "
        "with it: %.2fx (goal 1.2x)\n",
        seconds, kChannels, without, with, with / without);
  }
  std::filesystem::remove_all(folder);
  std::fflush(stdout);
  std::_Exit(0);
}
