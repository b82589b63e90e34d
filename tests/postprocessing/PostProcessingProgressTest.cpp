// The post-processing dialog's run without a display: a worker makes the
// passes, the timer ends the run, and the progress the dialog hands its face
// changes only with its value.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/Clock.h"
#include "platform/ShellServices.h"
#include "platform/window/HeadlessEventLoop.h"
#include "platform/window/Messages.h"
#include "postprocessing/DlgPostProcessing.h"
#include "postprocessing/RecentFiles.h"
#include "tests/filters/support/MapBlocks.h"
#include "tests/postprocessing/PlantedRecording.h"
#include "tests/postprocessing/RunLoop.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"

namespace {

// What the face was asked to show, each time.
struct SShown {
  uint64_t atMs;
  bool running;
  int percent;
  std::string file;
};

// The dialog on a planted recording of 50 s, with the most recent workspace
// writing to a folder of its own.
struct SDialogFixture {
  SDialogFixture() : loop(clock), dlg(loop, in.Path()) {
    planted::WriteRecording(in.File("rec.map"), {1200, 3333}, 4000);  // 50 s at 20 kHz
    WriteFileText(in.File("job.lsm"), "rec.map\n");
    EXPECT_TRUE(planted::WriteWorkspace(home.File("job.ini"), out.Path(), "Elec1"));
    CRecentFiles recent(10);
    recent.AddToFront(home.File("job.ini"));
    EXPECT_EQ(recent.Write(home.File("Sorvale.ini"), "Post Processing Recent Workspaces"), 1);
    dlg.LoadSettings(home.File("Sorvale.ini"));
    dlg.OnInitDialog();
    dlg.SetShowSegmentation(0);
  }
  // Start, then the timer until the worker makes the passes, which are paused at once.
  void StartPaused() {
    ASSERT_TRUE(dlg.OnCommand(postdlg::kStartStop));
    ASSERT_TRUE(runloop::RunUntil(loop, [&] { return dlg.Run().HasWorker(); }));
    dlg.Run().OnSpikesShowState(1);
  }
  CScopedProgramHome home;
  CTempDir in, out;
  CManualClock clock;
  CScopedClock scopedClock{clock};
  CHeadlessEventLoop loop;
  CScriptedShell shell;
  CScopedShell scopedShell{shell};
  CDlgPostProcessing dlg;
};

TEST(PostProcessingDialog, ProgressReachesTheFaceOnlyWhenItChanges) {
  SDialogFixture f;
  std::vector<SShown> shown;
  int statistics = 0;
  f.dlg.SetChangeListener([&](EPostDialogChange change) {
    if (change == EPostDialogChange::eStatistics) ++statistics;
    if (change != EPostDialogChange::eProgress) return;
    shown.push_back({f.clock.NowMs(), f.dlg.IsRunning(), f.dlg.Run().GetPercent(), f.dlg.Run().GetStatusText()});
  });

  f.StartPaused();
  ASSERT_FALSE(shown.empty());
  EXPECT_TRUE(shown[0].running);
  // Paused, nothing changes and the face is left alone.
  // The first ticks may still show the last pass's progress: wait until
  // nothing new is shown for a while (a loaded machine may take long).
  for (size_t before = ~size_t{0}, turns = 0; before != shown.size() && turns < 50; ++turns) {
    before = shown.size();
    runloop::RunForReal(f.loop, 150);
  }
  const size_t shownWhenPaused = shown.size();
  const int statisticsWhenPaused = statistics;
  runloop::RunForReal(f.loop, 300);
  EXPECT_EQ(shown.size(), shownWhenPaused);
  EXPECT_EQ(statistics, statisticsWhenPaused);
  EXPECT_EQ(f.dlg.Run().GetState(), EPostProcessingState::ePaused);

  f.dlg.Run().OnSpikesShowState(0);
  ASSERT_TRUE(runloop::RunUntil(f.loop, [&] { return !f.dlg.IsRunning(); }));
  ASSERT_GE(shown.size(), 2u);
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
  EXPECT_TRUE(FileExists(f.out.File("recPost.map")));
}

// The progress controls show from the start of a run until it ends, or
// until it is asked to stop (its last pass still to come); the face is told
// at once each time.
TEST(PostProcessingDialog, ProgressShowsFromTheStartUntilTheRunEndsOrIsStopped) {
  for (bool stop : {false, true}) {
    SCOPED_TRACE(stop);
    SDialogFixture f;
    std::vector<bool> told;
    f.dlg.SetChangeListener([&](EPostDialogChange change) {
      if (change == EPostDialogChange::eProgress) told.push_back(f.dlg.IsProgressShown());
    });
    EXPECT_FALSE(f.dlg.IsProgressShown());
    f.StartPaused();
    EXPECT_TRUE(f.dlg.IsProgressShown());
    ASSERT_FALSE(told.empty());
    EXPECT_TRUE(told.back());
    if (stop) {
      ASSERT_TRUE(f.dlg.OnCommand(postdlg::kStartStop));
      EXPECT_TRUE(f.dlg.IsRunning());
      EXPECT_FALSE(f.dlg.IsProgressShown());
      EXPECT_FALSE(told.back());
    } else {
      f.dlg.Run().OnSpikesShowState(0);
    }
    ASSERT_TRUE(runloop::RunUntil(f.loop, [&] { return !f.dlg.IsRunning(); }));
    EXPECT_FALSE(f.dlg.IsProgressShown());
    EXPECT_FALSE(told.back());
  }
}

// The passes are made off the window's thread: they go on to the end of the
// recording while the window's loop does nothing; the next tick ends the run.
TEST(PostProcessingDialog, ThePassesGoOnWhileTheWindowsThreadWaits) {
  SDialogFixture f;
  ASSERT_TRUE(f.dlg.OnCommand(postdlg::kStartStop));
  ASSERT_TRUE(runloop::RunUntil(f.loop, [&] { return f.dlg.Run().HasWorker(); }));
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (f.dlg.Run().GetState() == EPostProcessingState::eRunning && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(f.dlg.Run().GetState(), EPostProcessingState::eFinished);
  EXPECT_EQ(f.dlg.Run().GetPercent(), 100);
  EXPECT_TRUE(f.dlg.IsRunning());
  f.loop.RunFor(CDlgPostProcessing::kRunTimerPeriodMs);
  EXPECT_FALSE(f.dlg.IsRunning());
  EXPECT_TRUE(f.shell.prompts.empty());
  size_t samples = 0;
  for (const mapblocks::SBlock& b : mapblocks::ReadBlocks(f.out.File("recPost.map")))
    if (b.id == planted::kSource) samples += b.samples.size();
  EXPECT_EQ(samples, 4000u * planted::kBlock);
}

}  // namespace
