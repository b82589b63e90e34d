#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>

#include "platform/Clock.h"
#include "platform/window/EventLoopCore.h"

// The event loop of runs without a display, and of tests. Timers are due by
// the clock it is given; with a manual clock the loop moves the clock itself
// to the next due timer instead of waiting, so a test can run seconds of
// timers in no time.
class CHeadlessEventLoop : public CEventLoopCore {
 public:
  // Returned by Run when nothing could ever wake the loop (manual clock, no
  // timer, nothing posted, idle handler satisfied).
  static constexpr int kStalled = -1;

  // Waits by sleeping (woken early by posts from any thread).
  explicit CHeadlessEventLoop(IClock& clock = GetClock());
  // Waits by moving the manual clock forward.
  explicit CHeadlessEventLoop(CManualClock& clock);

  int Run() override;
  void Quit(int exitCode) override;
  bool PumpOnce() override;

  // Runs for the given clock time: everything due up to and including the
  // end is handled. Returns true when Quit ended it early. With a manual
  // clock, time moves only while the loop waits, so an idle handler that
  // always asks for more keeps the clock where it is.
  bool RunFor(uint64_t ms);
  // Handles what is ready now (posted messages, due timers, idle calls while
  // they ask for more) without waiting.
  void RunPending();

  std::optional<uint64_t> NextTimerDue() const;

 protected:
  void OnPosted() override;
  void OnTimerStarted(const STimerKey& key, STimer& timer) override;

 private:
  bool DoReadyWork();
  bool FireDueTimer();
  // Waits until the next timer (or until, when earlier); false when nothing
  // could end the wait.
  bool Wait(std::optional<uint64_t> until);
  bool TakeQuit(int& exitCode);

  IClock& m_clock;
  CManualClock* m_manual = nullptr;
  bool m_idleWanted = true;
  bool m_quit = false;
  int m_exitCode = 0;
  std::mutex m_wakeMutex;
  std::condition_variable m_wake;
  bool m_woken = false;
};
