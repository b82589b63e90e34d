// Post-processing from the Post Processing dialog against the headless
// folder run (`sorvale FOLDER/`) on the same recording, on a display
// (xvfb-run): 16 continuous channels at 40 kHz, a spike every 10 ms, RMS
// detection on every channel, a map file out. In the same process:
//  1. the folder run, as the program runs it without a display (the floor);
//  2. the dialog's run started with its Start button, the Segmentation
//     results window closed (goal: at most 1.3x the floor's wall time);
//  3. the same with the window open and painting (goal: at most 1.5x).
// During the dialog's runs a 50 ms probe timer, a toolkit event like a
// click on Pause, measures how late the window answers (goal: 0.2 s).
//   xvfb-run -a build/bench/sorvale_postprocessing_dialog_bench [SECONDS] [REPEATS] [KEEP]   (60 s, 3)
// With KEEP, the recording, the workspace and the outputs of the last runs
// are copied into that folder (rec.map, job.ini; folder/, closed/, open/), to
// compare with another build's.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/init.h>
#include <wx/timer.h>

#include "bench/CpuTime.h"
#include "bench/SpikyRecording.h"
#include "display/DlgSpikesShow.h"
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
  if (g_pDlgSpikesShow) g_pDlgSpikesShow->ExecuteCommand(IDCANCEL);
  while (loop.PumpOnce()) {
  }
  return run;
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
  const int repeats = argc > 2 ? std::atoi(argv[2]) : 3;
  const std::optional<std::string> keep = argc > 3 ? std::optional<std::string>(argv[3]) : std::nullopt;
  if (seconds <= 0 || repeats <= 0) return 2;
  wxApp::SetInstance(new wxApp);
  int toolkitArgc = 1;
  if (!wxEntryStart(toolkitArgc, argv)) {
    std::fprintf(stderr, "no display: run under xvfb-run\n");
    return 1;
  }
  wxTheApp->CallOnInit();
  const std::filesystem::path root = std::filesystem::temp_directory_path() / "sorvale_pp_dialog_bench";
  std::filesystem::remove_all(root);
  const std::string folder = (root / "in").string(), out = (root / "out").string(), home = (root / "home").string();
  for (const std::string& f : {folder, out, home}) std::filesystem::create_directories(f);
  CScopedEnv homeEnv("SORVALE_HOME", home);
  bench::WriteSpikyRecording(folder + "/rec.map", seconds);
  std::ofstream(folder + "/job.lsm") << "rec.map\n";  // the dialog lists the map files of a list file
  WriteWorkspace(home, out);
  if (keep) {
    std::filesystem::create_directories(*keep);
    for (const std::string& file : {folder + "/rec.map", home + "/job.ini"})
      std::filesystem::copy_file(file, *keep + "/" + std::filesystem::path(file).filename().string(),
                                 std::filesystem::copy_options::overwrite_existing);
  }
  CHeadlessShell shell;
  CScopedShell scopedShell(shell);

  double floor = 1e9;
  SDialogRun closed{1e9, 0}, open{1e9, 0};
  {
    CWxEventLoop loop;
    for (int i = 0; i < repeats; ++i) {
      const double began = bench::WallSeconds();
      if (RunFolderPostProcessing(folder, shell) != 0) return 1;
      floor = std::min(floor, bench::WallSeconds() - began);
      if (keep) Keep(out, *keep + "/folder");
      const SDialogRun c = RunDialog(loop, home, folder, false);
      closed = {std::min(closed.wall, c.wall), std::max(closed.late, c.late)};
      if (keep) Keep(out, *keep + "/closed");
      const SDialogRun o = RunDialog(loop, home, folder, true);
      open = {std::min(open.wall, o.wall), std::max(open.late, o.late)};
      if (keep) Keep(out, *keep + "/open");
    }
  }
  std::printf("post-processing %d s of %d channels at %.0f kHz, fastest of %d:\n", seconds, kChannels,
              double(bench::kSpikyRateKHz), repeats);
  std::printf("  folder run (floor)      %6.2f s  %5.1fx real time\n", floor, seconds / floor);
  std::printf("  dialog, window closed   %6.2f s  %5.2fx the floor (goal 1.3x)\n", closed.wall, closed.wall / floor);
  std::printf("  dialog, window open     %6.2f s  %5.2fx the floor (goal 1.5x)\n", open.wall, open.wall / floor);
  std::printf("  the window answered a probe at most %.3f s late (goal 0.2 s)\n", std::max(closed.late, open.late));
  std::filesystem::remove_all(root);
  std::fflush(stdout);
  std::_Exit(0);
}
