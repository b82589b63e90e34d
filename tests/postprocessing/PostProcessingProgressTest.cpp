// The post-processing dialog's run without a display: its timer steps the
// run, and the progress it hands its face changes only with its value.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/ShellServices.h"
#include "platform/window/HeadlessEventLoop.h"
#include "postprocessing/DlgPostProcessing.h"
#include "postprocessing/RecentFiles.h"
#include "tests/postprocessing/PlantedRecording.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"

namespace {

// A manual clock that also moves on by 1 ms whenever it is read, so that
// work done inside a tick takes time.
class CBusyClock : public CManualClock {
 public:
  uint64_t NowMs() override {
    Advance(1);
    return CManualClock::NowMs();
  }
};

// What the face was asked to show, each time.
struct SShown {
  uint64_t atMs;
  bool running;
  int percent;
  std::string file;
};

TEST(PostProcessingDialog, ProgressReachesTheFaceOnlyWhenItChanges) {
  CScopedProgramHome home;
  CTempDir in, out;
  planted::WriteRecording(in.File("rec.map"), {1200, 3333}, 4000);  // 50 s at 20 kHz
  WriteFileText(in.File("job.lsm"), "rec.map\n");
  ASSERT_TRUE(planted::WriteWorkspace(home.File("job.ini"), out.Path(), "Elec1"));
  CRecentFiles recent(10);
  recent.AddToFront(home.File("job.ini"));
  ASSERT_EQ(recent.Write(home.File("Sorvale.ini"), "Post Processing Recent Workspaces"), 1);

  CBusyClock clock;
  CScopedClock scopedClock(clock);
  CHeadlessEventLoop loop(clock);
  CScriptedShell shell;
  CScopedShell scopedShell(shell);
  CDlgPostProcessing dlg(loop, in.Path());
  dlg.LoadSettings(home.File("Sorvale.ini"));
  dlg.OnInitDialog();
  dlg.SetShowSegmentation(0);
  std::vector<SShown> shown;
  int statistics = 0;
  dlg.SetChangeListener([&](EPostDialogChange change) {
    if (change == EPostDialogChange::eStatistics) ++statistics;
    if (change != EPostDialogChange::eProgress) return;
    shown.push_back({clock.CManualClock::NowMs(), dlg.IsRunning(), dlg.Run().GetPercent(), dlg.Run().GetStatusText()});
  });

  ASSERT_TRUE(dlg.OnCommand(postdlg::kStartStop));
  ASSERT_TRUE(dlg.IsRunning());
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_TRUE(shown[0].running);
  loop.RunFor(600);
  ASSERT_EQ(dlg.Run().GetState(), EPostProcessingState::eRunning);
  EXPECT_GT(dlg.Run().GetPercent(), 0);

  // Paused, nothing changes and the face is left alone.
  dlg.Run().OnSpikesShowState(1);
  loop.RunFor(600);  // the first tick may still show the last progress
  const size_t shownWhenPaused = shown.size();
  const int statisticsWhenPaused = statistics;
  loop.RunFor(1000);
  EXPECT_EQ(shown.size(), shownWhenPaused);
  EXPECT_EQ(statistics, statisticsWhenPaused);

  dlg.Run().OnSpikesShowState(0);
  for (int i = 0; i < 1000 && dlg.IsRunning(); ++i) loop.RunFor(100);
  ASSERT_FALSE(dlg.IsRunning());
  ASSERT_GE(shown.size(), 3u);
  EXPECT_FALSE(shown.back().running);
  EXPECT_EQ(shown.back().percent, 100);
  // Each showing differs from the one before, and while the run lasts they
  // come a quarter of a second apart at least.
  for (size_t i = 1; i < shown.size(); ++i) {
    SCOPED_TRACE(i);
    const SShown &a = shown[i - 1], &b = shown[i];
    EXPECT_TRUE(a.running != b.running || a.percent != b.percent || a.file != b.file);
    if (a.running == b.running) {
      EXPECT_GE(b.atMs - a.atMs, CDlgPostProcessing::kProgressIntervalMs);
    }
  }
  EXPECT_TRUE(FileExists(out.File("recPost.map")));
}

}  // namespace
