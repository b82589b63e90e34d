/*
 * Tests CHeadlessEventLoop: message order, timers, idle calls, quitting, single pumping, deferred
 * work and wake-ups from another thread. CLogWindow logs messages and timers, so each test
 * compares one log. With a CManualClock the loop moves the clock to the next due timer itself, so
 * long runs finish at once.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/Clock.h"
#include "platform/window/HeadlessEventLoop.h"
#include "tests/platform/WindowTestHelpers.h"

namespace {

using Log = std::vector<std::string>;

// The handler of 0x401 posts 0x403, which queues behind 0x402 and 0x404. Its send to b is logged
// before the handler returns.
TEST(HeadlessEventLoop, PostedMessagesRunInOrderAndSentOnesAtOnce) {
  CManualClock clock;
  CHeadlessEventLoop loop(clock);
  Log log;
  CLogWindow a(loop, log, "a");
  CLogWindow b(loop, log, "b");
  a.onMessage = [&](uint32_t message, uintptr_t) {
    if (message == WM_USER + 1) {
      // Posted from a handler: after what is queued already. Sent: at once.
      a.PostMessage(WM_USER + 3);
      EXPECT_EQ(b.SendMessage(WM_USER + 9, 41), 42);
    }
  };
  a.PostMessage(WM_USER + 1);
  b.PostMessage(WM_USER + 2, 0, 0, "report line");
  a.PostMessage(WM_USER + 4);
  loop.RunPending();
  EXPECT_EQ(log, (Log{"a msg=0x401 w=0", "b msg=0x409 w=41", "b msg=0x402 w=0 report line", "a msg=0x404 w=0",
                      "a msg=0x403 w=0"}));
}

// Destroying a window drops its queued message and its timer. Posting to the stale handle fails,
// and sending returns 0.
TEST(HeadlessEventLoop, MessagesToDestroyedWindowsAreDropped) {
  CManualClock clock;
  CHeadlessEventLoop loop(clock);
  Log log;
  auto gone = std::make_unique<CLogWindow>(loop, log, "gone");
  CLogWindow stays(loop, log, "stays");
  WindowHandle handle = gone->GetHandle();
  gone->PostMessage(WM_USER);
  gone->SetTimer(1, 10);
  stays.PostMessage(WM_USER);
  gone.reset();
  EXPECT_FALSE(loop.PostMessage(handle, WM_USER));
  EXPECT_EQ(loop.SendMessage(handle, WM_USER), 0);
  loop.RunFor(100);
  EXPECT_EQ(log, (Log{"stays msg=0x400 w=0"}));
  EXPECT_FALSE(loop.NextTimerDue().has_value());
}

// Both timers are due at 10, yet the messages posted earlier run first. The message posted by
// timer 1 runs before timer 2, so posted work is drained between timers.
TEST(HeadlessEventLoop, TimersWaitForPostedMessages) {
  CManualClock clock;
  CHeadlessEventLoop loop(clock);
  Log log;
  CLogWindow w(loop, log, "w");
  w.SetTimer(1, 10);
  w.SetTimer(2, 10);  // due together with 1: creation order decides
  clock.Advance(10);
  w.PostMessage(WM_USER + 1);
  w.PostMessage(WM_USER + 2);
  w.onTimer = [&](uint32_t id) {
    if (id == 1) w.PostMessage(WM_USER + 3);  // goes before timer 2, which is already due
  };
  loop.RunPending();
  EXPECT_EQ(log, (Log{"w msg=0x401 w=0", "w msg=0x402 w=0", "w timer 1", "w msg=0x403 w=0", "w timer 2"}));
}

// Each timer fires once per period: 10000 / 1 = 10000 and 10000 / 100 = 100. Timer 5 is killed in
// its own handler and fires once.
TEST(HeadlessEventLoop, ManualClockRunsTenSecondsOfTimersAtOnce) {
  CManualClock clock;
  CHeadlessEventLoop loop(clock);
  Log log;
  CLogWindow w(loop, log, "w");
  int fast = 0, slow = 0, once = 0;
  w.onTimer = [&](uint32_t id) {
    if (id == 1) ++fast;
    if (id == 100) ++slow;
    if (id == 5) {
      ++once;
      w.KillTimer(5);
    }
  };
  w.SetTimer(1, 1);
  w.SetTimer(100, 100);
  w.SetTimer(5, 5);
  EXPECT_FALSE(loop.RunFor(10000));
  EXPECT_EQ(clock.NowMs(), 10000u);
  EXPECT_EQ(fast, 10000);
  EXPECT_EQ(slow, 100);
  EXPECT_EQ(once, 1);
}

// Due at 100 but run at 1050, timer 7 fires once and is next due at 1050 + 100 = 1150. Setting it
// with 300 gives 1050 + 300 = 1350.
TEST(HeadlessEventLoop, LateTimerFiresOnceAndRestartsFromNow) {
  CManualClock clock;
  CHeadlessEventLoop loop(clock);
  Log log;
  CLogWindow w(loop, log, "w");
  w.SetTimer(7, 100);
  clock.Advance(1050);  // ten periods missed
  loop.RunPending();
  EXPECT_EQ(log, (Log{"w timer 7"}));
  EXPECT_EQ(loop.NextTimerDue(), 1150u);
  w.SetTimer(7, 300);  // restarting replaces the timer
  EXPECT_EQ(loop.NextTimerDue(), 1350u);
}

// Idle repeats while the handler returns true. At the first count 2 the log holds four entries, so
// a message is posted, and it resets the count to 0. At the second count 2 the log holds eight
// entries, and idle ends.
TEST(HeadlessEventLoop, IdleRunsWhenTheQueueIsEmptyWithACountResetByMessages) {
  CManualClock clock;
  CHeadlessEventLoop loop(clock);
  Log log;
  CLogWindow w(loop, log, "w");
  loop.SetIdleHandler([&](int count) {
    log.push_back("idle " + std::to_string(count));
    if (count == 2 && log.size() < 6) w.PostMessage(WM_USER);
    return count < 2;
  });
  w.PostMessage(WM_USER + 1);
  loop.RunPending();
  EXPECT_EQ(log, (Log{"w msg=0x401 w=0", "idle 0", "idle 1", "idle 2", "w msg=0x400 w=0", "idle 0", "idle 1",
                      "idle 2"}));
}

// The timer at 50 posts WM_USER, whose handler quits with 3 and posts 0x401. That message still
// runs before Run returns.
TEST(HeadlessEventLoop, QuitEndsRunOnceThePostedMessagesAreHandled) {
  CManualClock clock;
  CHeadlessEventLoop loop(clock);
  Log log;
  CLogWindow w(loop, log, "w");
  w.onMessage = [&](uint32_t message, uintptr_t) {
    if (message == WM_USER) {
      loop.Quit(3);
      w.PostMessage(WM_USER + 1);
    }
  };
  w.SetTimer(1, 50);
  w.onTimer = [&](uint32_t) { w.PostMessage(WM_USER); };
  EXPECT_EQ(loop.Run(), 3);
  EXPECT_EQ(log, (Log{"w timer 1", "w msg=0x400 w=0", "w msg=0x401 w=0"}));
  EXPECT_EQ(clock.NowMs(), 50u);
}

// With no window, message or timer, nothing can wake the loop, so Run returns kStalled.
TEST(HeadlessEventLoop, RunWithNothingThatCouldWakeItStalls) {
  CManualClock clock;
  CHeadlessEventLoop loop(clock);
  EXPECT_EQ(loop.Run(), CHeadlessEventLoop::kStalled);
}

// Each PumpOnce handles one message or one due timer and returns false when none is left; it never
// calls idle.
TEST(HeadlessEventLoop, PumpOnceHandlesOneThingWithoutIdle) {
  CManualClock clock;
  CHeadlessEventLoop loop(clock);
  Log log;
  CLogWindow w(loop, log, "w");
  int idles = 0;
  loop.SetIdleHandler([&](int) { return ++idles, false; });
  w.PostMessage(WM_USER);
  w.SetTimer(1, 1);
  clock.Advance(1);
  EXPECT_TRUE(loop.PumpOnce());
  EXPECT_TRUE(loop.PumpOnce());
  EXPECT_FALSE(loop.PumpOnce());
  EXPECT_EQ(log, (Log{"w msg=0x400 w=0", "w timer 1"}));
  EXPECT_EQ(idles, 0);
}

// The send, the nested pump's message and "outer done" all come before the deferred work.
TEST(HeadlessEventLoop, WorkDeferredUntilUnwoundRunsAfterTheOutermostHandler) {
  CManualClock clock;
  CHeadlessEventLoop loop(clock);
  Log log;
  CLogWindow outer(loop, log, "outer");
  CLogWindow inner(loop, log, "inner");
  outer.onMessage = [&](uint32_t message, uintptr_t) {
    if (message != WM_USER) return;
    loop.CallWhenUnwound([&] { log.push_back("deferred"); });
    inner.SendMessage(WM_USER + 1);
    inner.PostMessage(WM_USER + 2);
    loop.PumpOnce();  // a nested pump does not run deferred work either
    log.push_back("outer done");
  };
  outer.PostMessage(WM_USER);
  loop.RunPending();
  EXPECT_EQ(log, (Log{"outer msg=0x400 w=0", "inner msg=0x401 w=0", "inner msg=0x402 w=0", "outer done",
                      "deferred"}));
}

// The system clock makes Run wait until the worker's post wakes it.
TEST(HeadlessEventLoop, PostFromAnotherThreadWakesAWaitingLoop) {
  CHeadlessEventLoop loop;  // system clock: the loop sleeps until woken
  Log log;
  CLogWindow w(loop, log, "w");
  w.onMessage = [&](uint32_t, uintptr_t) { loop.Quit(0); };
  WindowHandle handle = w.GetHandle();
  std::thread worker([&loop, handle] { loop.PostMessage(handle, WM_USER + 7, 0, 0, "from worker"); });
  EXPECT_EQ(loop.Run(), 0);
  worker.join();
  EXPECT_EQ(log, (Log{"w msg=0x407 w=0 from worker"}));
}

}  // namespace
