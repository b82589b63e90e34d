#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/window/HeadlessEventLoop.h"
#include "platform/window/StepScheduler.h"
#include "tests/platform/DocumentTestHelpers.h"
#include "tests/support/TempDir.h"

namespace {

using Log = std::vector<std::string>;

class StepSchedulerTest : public ::testing::Test {
 protected:
  CScopedProgramHome home;
  CManualClock clock;
  CHeadlessEventLoop loop{clock};
  Log log;
  CDocManager manager{loop};
  SDocumentSetup setup{log, manager};
  CStepScheduler scheduler{manager};

  void SetUp() override { setup.RegisterTemplates(); }

  CStepDocument& Open(const std::string& path, int steps) {
    setup.steps = steps;
    CDocument* document = manager.OpenDocumentFile(path);
    EXPECT_NE(document, nullptr) << path;
    return AsStep(document);
  }
};

TEST_F(StepSchedulerTest, SlicesStepOnlyBusyDocumentsUpToTheirShare) {
  CStepDocument& big = Open("/d/big.map", 12000);
  CStepDocument& idle = Open("/d/idle.map", 0);
  CStepDocument& small = Open("/d/small.mpx", 30);
  EXPECT_TRUE(scheduler.AnyBusy());
  EXPECT_TRUE(scheduler.RunSlice());
  EXPECT_EQ(big.steps, 5000);
  EXPECT_EQ(small.steps, 30);
  EXPECT_EQ(idle.steps, 0);
  EXPECT_EQ(scheduler.StepDocument(big), 1);  // a view's timer: one step

  // Driven by the loop's idle handler, the rest runs out and the loop goes quiet.
  loop.SetIdleHandler(scheduler.MakeIdleHandler());
  loop.RunPending();
  EXPECT_EQ(big.steps, 12000);
  EXPECT_FALSE(scheduler.AnyBusy());
  EXPECT_EQ(scheduler.StepDocument(big), 0);
}

// Slow steps end a slice at its time budget, long before its 5000 steps, so
// the window answers between slices; the next slice goes on where it stopped.
TEST_F(StepSchedulerTest, SlowStepsEndTheSliceAtItsBudget) {
  CStepDocument& slow = Open("/d/slow.map", 1000);
  slow.onStep = [](CStepDocument&) { std::this_thread::sleep_for(std::chrono::milliseconds(1)); };
  EXPECT_TRUE(scheduler.RunSlice());
  // The clock is read every 64 steps: the first reading is past 20 ms.
  EXPECT_EQ(slow.steps, 64);
  EXPECT_TRUE(scheduler.RunSlice());
  EXPECT_EQ(slow.steps, 128);
  // Without a deadline a caller gets every step it asks for.
  EXPECT_EQ(scheduler.StepDocument(slow, 100), 100);
}

TEST_F(StepSchedulerTest, AStepThatRunsTheSchedulerStepsOnlyTheOtherDocuments) {
  CStepDocument& a = Open("/d/a.map", 10);
  CStepDocument& b = Open("/d/b.map", 10);
  a.onStep = [&](CStepDocument& self) {
    EXPECT_TRUE(self.IsInStep());
    if (self.steps == 1) scheduler.RunSlice(3);  // as a pipeline poll calling the idle handler
  };
  scheduler.RunSlice(4);
  EXPECT_EQ(a.steps, 4);
  EXPECT_EQ(b.steps, 3 + 4);
  EXPECT_FALSE(a.IsInStep());
}

TEST_F(StepSchedulerTest, CloseDuringAStepWaitsForTheEndOfTheSlice) {
  CStepDocument& a = Open("/d/a.map", 100);
  CStepDocument& b = Open("/d/b.map", 2);
  CWindow* frameA = a.GetFrame();
  a.onStep = [&](CStepDocument& self) {
    if (self.steps != 3) return;
    frameA->PostMessage(WM_USER);  // dropped: the frame goes with the document
    manager.CloseDocument(self);
    log.push_back("a still here");
    EXPECT_EQ(self.name, "a.map");
  };
  b.onStep = [&](CStepDocument& self) { log.push_back("b step " + std::to_string(self.steps)); };
  // a stops after its third step and goes when the slice ends, after b's steps.
  EXPECT_FALSE(scheduler.RunSlice());
  EXPECT_EQ(log, (Log{"open a.map", "open b.map", "a still here", "b step 1", "b step 2", "close a.map",
                      "frame destroyed", "destroyed a.map"}));
  loop.RunPending();
  EXPECT_EQ(log.size(), 8u);
  EXPECT_EQ(manager.GetDocumentCount(), 1u);
}

TEST_F(StepSchedulerTest, MessagesPumpedInsideAStepMayCloseEveryDocumentSafely) {
  CStepDocument& a = Open("/d/a.map", 100);
  Open("/d/b.mpx", 100);
  CLogWindow mainFrame(loop, log, "main");
  mainFrame.onMessage = [&](uint32_t, uintptr_t) { manager.CloseAllDocuments(); };
  a.onStep = [&](CStepDocument& self) {
    if (self.steps != 2) return;
    mainFrame.PostMessage(WM_USER + 0x104);  // the next batch item: close everything
    while (loop.PumpOnce()) {
    }
    log.push_back("a step returns");
  };
  loop.SetIdleHandler(scheduler.MakeIdleHandler());
  loop.RunPending();
  EXPECT_EQ(manager.GetDocumentCount(), 0u);
  EXPECT_EQ(log, (Log{"open a.map", "open b.mpx", "main msg=0x504 w=0", "a step returns", "close a.map",
                      "frame destroyed", "destroyed a.map", "close b.mpx", "frame destroyed", "destroyed b.mpx"}));
}

TEST_F(StepSchedulerTest, OnlyTheFirstResultOfAStepIsPosted) {
  constexpr uint32_t kStepDone = WM_USER + 0x105;
  CLogWindow view(loop, log, "view");
  CStepResultGate gate;
  CStepDocument& document = Open("/d/a.map", 3);
  gate.Open();
  document.onStep = [&](CStepDocument& self) {
    // A refused record reports an error; the next step reaches the end and reports done.
    if (self.steps == 1) gate.PostResult(loop, view.GetHandle(), kStepDone, 5);
    if (self.steps == 2) gate.PostResult(loop, view.GetHandle(), kStepDone, 2);
  };
  scheduler.RunSlice();
  loop.RunPending();
  gate.Open();
  EXPECT_TRUE(gate.PostResult(loop, view.GetHandle(), kStepDone, 4));
  loop.RunPending();
  EXPECT_EQ(log, (Log{"open a.map", "view msg=0x505 w=5", "view msg=0x505 w=4"}));
}

}  // namespace
