// The post-processing dialog's run without a display: its timer steps the
// run, and the progress it hands its face changes only with its value.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/ShellServices.h"
#include "platform/window/HeadlessEventLoop.h"
#include "platform/window/Messages.h"
#include "postprocessing/DlgPostProcessing.h"
#include "postprocessing/RecentFiles.h"
#include "tests/postprocessing/PlantedRecording.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"

namespace {

// A manual clock that also moves on by 1 ms every readsPerMs readings, so
// that work done inside a tick takes time.
class CBusyClock : public CManualClock {
 public:
  explicit CBusyClock(int readsPerMs = 1) : m_nReadsPerMs(readsPerMs) {}
  uint64_t NowMs() override {
    if (++m_nReads % m_nReadsPerMs == 0) Advance(1);
    return CManualClock::NowMs();
  }

 private:
  int m_nReadsPerMs;
  int m_nReads = 0;
};

// What the face was asked to show, each time.
struct SShown {
  uint64_t atMs;
  bool running;
  int percent;
  std::string file;
};

// The dialog on a planted recording of 50 s, with the most recent workspace
// writing to a folder of its own; the clock moves as work is done.
struct SDialogFixture {
  explicit SDialogFixture(int readsPerMs = 1) : clock(readsPerMs), loop(clock), dlg(loop, in.Path()) {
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
  CScopedProgramHome home;
  CTempDir in, out;
  CBusyClock clock;
  CScopedClock scopedClock{clock};
  CHeadlessEventLoop loop;
  CScriptedShell shell;
  CScopedShell scopedShell{shell};
  CDlgPostProcessing dlg;
};

TEST(PostProcessingDialog, ProgressReachesTheFaceOnlyWhenItChanges) {
  SDialogFixture f;
  CBusyClock& clock = f.clock;
  CHeadlessEventLoop& loop = f.loop;
  CDlgPostProcessing& dlg = f.dlg;
  CTempDir& out = f.out;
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
    ASSERT_TRUE(f.dlg.OnCommand(postdlg::kStartStop));
    EXPECT_TRUE(f.dlg.IsProgressShown());
    ASSERT_FALSE(told.empty());
    EXPECT_TRUE(told.back());
    f.loop.RunFor(300);
    ASSERT_EQ(f.dlg.Run().GetState(), EPostProcessingState::eRunning);
    EXPECT_TRUE(f.dlg.IsProgressShown());
    if (stop) {
      ASSERT_TRUE(f.dlg.OnCommand(postdlg::kStartStop));
      EXPECT_TRUE(f.dlg.IsRunning());
      EXPECT_FALSE(f.dlg.IsProgressShown());
      EXPECT_FALSE(told.back());
    }
    for (int i = 0; i < 1000 && f.dlg.IsRunning(); ++i) f.loop.RunFor(100);
    ASSERT_FALSE(f.dlg.IsRunning());
    EXPECT_FALSE(f.dlg.IsProgressShown());
    EXPECT_FALSE(told.back());
  }
}

// Most ticks run past the timer's period; at least every draw interval one
// ends within the period, so that the windows get their turn.
TEST(PostProcessingDialog, TicksRunPastTheTimersPeriodAndLeaveTheWindowsTimeToDraw) {
  SDialogFixture f(4);  // a step reads the clock several times: steps of about 1 ms
  static_assert(CDlgPostProcessing::kLongTickBudgetUs > 10000 && CDlgPostProcessing::kTickBudgetUs < 10000);
  ASSERT_TRUE(f.dlg.OnCommand(postdlg::kStartStop));
  uint64_t lastShortEndMs = f.clock.CManualClock::NowMs();
  std::vector<uint64_t> sinceShortMs;  // at the start of each long tick
  int shortTicks = 0;
  while (f.dlg.IsRunning() && sinceShortMs.size() + shortTicks < 300) {
    const bool isShort = f.dlg.NextTickBudgetUs() == CDlgPostProcessing::kTickBudgetUs;
    const uint64_t beganMs = f.clock.CManualClock::NowMs();
    if (!isShort) sinceShortMs.push_back(beganMs - lastShortEndMs);
    f.loop.SendMessage(f.dlg.GetHandle(), WM_TIMER, CDlgPostProcessing::kRunTimer);
    const uint64_t endMs = f.clock.CManualClock::NowMs();
    if (isShort) {
      ++shortTicks;
      lastShortEndMs = endMs;
    }
  }
  EXPECT_GT(shortTicks, 2);
  EXPECT_GT(sinceShortMs.size(), 2u * shortTicks);
  // A long tick starts only within the draw interval after a short one.
  for (uint64_t ms : sinceShortMs) EXPECT_LT(ms, CDlgPostProcessing::kDrawIntervalMs + 5);
}

}  // namespace
