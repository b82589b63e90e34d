// Post-processing from the Post Processing dialog against the headless
// folder run (`sorvale FOLDER/`) on the same recording, on a display
// (xvfb-run): 16 continuous channels at 40 kHz, a spike every 10 ms, RMS
// detection on every channel, a map file out. For each size, runs taking
// turns in the same process:
//  1. the folder run, as the program runs it without a display (the floor);
//  2. the dialog's run started with its Start button, the Segmentation
//     results window closed;
//  3. the same with the window open and painting.
// Goal: the dialog's runs at most 1.15x the floor (medians of the pairs'
// ratios). During the dialog's runs a 50 ms probe timer, a toolkit event like
// a click on Pause, measures how late the window answers (goal: 0.2 s). The
// dialog's outputs are compared with the folder run's, byte for byte.
//   xvfb-run -a build/bench/sorvale_postprocessing_dialog_bench [SIZES_MB] [PAIRS] [KEEP]   (300,600 and 5)
// With KEEP, the recording, the workspace and the outputs of the last runs
// of the last size are copied into that folder (rec.map, job.ini; folder/,
// closed/, open/), to compare with another build's.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/init.h>
#include <wx/timer.h>

#include "bench/CpuTime.h"
#include "bench/SpikyRecording.h"
#include "display/DlgSpikesShow.h"
#include "platform/Clock.h"
#include "platform/ShellServices.h"
#include "platform/wx/WxEventLoop.h"
#include "postprocessing/ConversionWorkspace.h"
#include "postprocessing/DlgPostProcessing.h"
#include "postprocessing/FolderPostProcessing.h"
#include "postprocessing/RecentFiles.h"
#include "postprocessing/wx/DlgPostProcessingFace.h"
#include "tests/support/TempDir.h"

namespace {

constexpr int kChannels = bench::kSpikyChannels;

// A workspace with RMS detection on every channel, the most recent one of
// the program's settings.
void WriteWorkspace(const std::string& home, const std::string& out) {
  CConversionWorkspace w;
  w.SetPath(home + "/job.ini");
  w.SetOutputFolder(out);
  w.SetSaveAsMap(1);
  for (int c = 0; c < kChannels; ++c) {
    SConversionChannelParams p;
    p.SetChannelId(uint32_t(10001 + c));
    p.SetChannelType(eChannelContinuous);
    p.SetChannelName("Elec" + std::to_string(c + 1));
    p.SetOutputChannelName("Elec" + std::to_string(c + 1));
    p.SetParams({1, 1, 1, 1, 3, 0, 1, 1.0f, 1.0f, 0.5f, 5.0, 1000.0f, 0, "Elec" + std::to_string(c + 1) + "_s"});
    w.SetChannelParams(p, 1);
  }
  w.Save();
  CRecentFiles recent(10);
  recent.AddToFront(home + "/job.ini");
  recent.Write(home + "/Sorvale.ini", "Post Processing Recent Workspaces");
}

// Fires every 50 ms and notes how late it came.
class CProbe : public wxTimer {
 public:
  void Notify() override {
    const double now = bench::WallSeconds();
    if (m_last > 0) m_late = std::max(m_late, now - m_last - 0.050);
    m_last = now;
  }
  double Late() const { return m_late; }

 private:
  double m_last = 0;
  double m_late = 0;
};

// Copies the outputs of a run.
void Keep(const std::string& out, const std::string& to) {
  std::filesystem::remove_all(to);
  std::filesystem::copy(out, to);
}

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The system clock, but one local time for every output header, so that
// the outputs of two runs compare byte for byte.
class CFixedDateClock : public CSystemClock {
 public:
  SLocalTime LocalNow() override { return m_local; }

 private:
  SLocalTime m_local{2026, 12, 15, 2, 10, 30, 0, 0};
};

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct SDialogRun {
  double wall = 0;
  double late = 0;
};

SDialogRun RunDialog(CWxEventLoop& loop, const std::string& home, const std::string& folder, bool window) {
  CDlgPostProcessing dlg(loop, folder);
  dlg.LoadSettings(home + "/Sorvale.ini");
  CDlgPostProcessingFace face(dlg, nullptr);
  dlg.SetShowSegmentation(window ? 1 : 0);
  dlg.ShowWindow(SW_SHOW);
  while (loop.PumpOnce()) {
  }
  wxWindow* start = face.Widget()->FindWindow(static_cast<int>(postdlg::kStartStop));
  CProbe probe;
  // The loop ends when the toolkit is idle after the run's end.
  loop.SetIdleHandler([&](int) {
    if (!dlg.IsRunning()) loop.Quit(0);
    return false;
  });
  const double began = bench::WallSeconds();
  wxCommandEvent click(wxEVT_BUTTON, start->GetId());
  click.SetEventObject(start);
  start->ProcessWindowEvent(click);
  probe.Start(50);
  loop.Run();
  SDialogRun run{bench::WallSeconds() - began, probe.Late()};
  probe.Stop();
  loop.SetIdleHandler({});
  if (dlg.SpikesWindow().Window()) dlg.SpikesWindow().Window()->ExecuteCommand(IDCANCEL);
  while (loop.PumpOnce()) {
  }
  return run;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes;
  {
    std::stringstream list(argc > 1 ? argv[1] : "300,600");
    for (std::string item; std::getline(list, item, ',');) sizes.push_back(std::atoi(item.c_str()));
  }
  const int pairs = argc > 2 ? std::atoi(argv[2]) : 5;
  const std::optional<std::string> keep = argc > 3 ? std::optional<std::string>(argv[3]) : std::nullopt;
  if (sizes.empty() || pairs <= 0) return 2;
  for (int size : sizes)
    if (size <= 0) return 2;
  wxApp::SetInstance(new wxApp);
  int toolkitArgc = 1;
  if (!wxEntryStart(toolkitArgc, argv)) {
    std::fprintf(stderr, "no display: run under xvfb-run\n");
    return 1;
  }
  wxTheApp->CallOnInit();
  // A folder of this run's own: two benches at once must not share their recording and outputs.
  const CTempDir scratch;
  const std::filesystem::path root = scratch.Path();
  const std::string folder = (root / "in").string(), out = (root / "out").string(), home = (root / "home").string();
  for (const std::string& f : {folder, out, home}) std::filesystem::create_directories(f);
  CScopedEnv homeEnv("SORVALE_HOME", home);
  std::ofstream(folder + "/job.lsm") << "rec.map\n";  // the dialog lists the map files of a list file
  WriteWorkspace(home, out);
  CHeadlessShell shell;
  CScopedShell scopedShell(shell);
  CFixedDateClock clock;
  CScopedClock scopedClock(clock);
  // The recording's bytes per second of signal, from a short one.
  bench::WriteSpikyRecording(folder + "/rec.map", 10);
  const double bytesPerSecond = double(std::filesystem::file_size(folder + "/rec.map")) / 10.0;

  bool identical = true;
  double late[2] = {0, 0};  // window closed, open
  std::printf("post-processing %d channels at %.0f kHz, %d pairs of runs taking turns per size, medians:\n", kChannels,
              double(bench::kSpikyRateKHz), pairs);
  for (int size : sizes) {
    const int seconds = std::max(1, int(size * 1e6 / bytesPerSecond + 0.5));
    bench::WriteSpikyRecording(folder + "/rec.map", seconds);
    const double megabytes = double(std::filesystem::file_size(folder + "/rec.map")) / 1e6;
    if (keep) {
      std::filesystem::create_directories(*keep);
      for (const std::string& file : {folder + "/rec.map", home + "/job.ini"})
        std::filesystem::copy_file(file, *keep + "/" + std::filesystem::path(file).filename().string(),
                                   std::filesystem::copy_options::overwrite_existing);
    }
    std::vector<double> floors, closed, open, closedRatios, openRatios;
    CWxEventLoop loop;
    for (int i = 0; i < pairs; ++i) {
      const double began = bench::WallSeconds();
      if (RunFolderPostProcessing(folder, shell) != 0) return 1;
      floors.push_back(bench::WallSeconds() - began);
      const std::string headless = FileBytes(out + "/recPost.map");
      if (keep) Keep(out, *keep + "/folder");
      for (const bool window : {false, true}) {
        const SDialogRun run = RunDialog(loop, home, folder, window);
        (window ? open : closed).push_back(run.wall);
        (window ? openRatios : closedRatios).push_back(run.wall / floors.back());
        late[window] = std::max(late[window], run.late);
        identical = identical && FileBytes(out + "/recPost.map") == headless;
        if (keep) Keep(out, *keep + (window ? "/open" : "/closed"));
      }
    }
    std::printf("  %4.0f MB (%d s of signal):\n", megabytes, seconds);
    std::printf("    folder run (floor)      %6.2f s  %6.1f MB/s\n", Median(floors), megabytes / Median(floors));
    std::printf("    dialog, window closed   %6.2f s  %5.2fx the floor (goal 1.15x)\n", Median(closed),
                Median(closedRatios));
    std::printf("    dialog, window open     %6.2f s  %5.2fx the floor (goal 1.15x)\n", Median(open),
                Median(openRatios));
  }
  std::printf(
      "  the window answered a probe at most %.3f s late with the results window closed, %.3f s open (goal 0.2 s)\n",
      late[0], late[1]);
  std::printf("  the dialog's outputs %s the folder run's, byte for byte\n", identical ? "equal" : "DIFFER FROM");
  std::filesystem::remove_all(root);
  std::fflush(stdout);
  std::_Exit(identical ? 0 : 1);
}
