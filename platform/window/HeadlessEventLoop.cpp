/*
 * Drives CEventLoopCore from a clock. Each round of DoReadyWork runs deferred work, then handles
 * one posted item or one due timer, and only when neither was there calls the idle handler, again
 * each round while it asks for more. With nothing ready the loop waits: with a real clock it
 * sleeps on a condition variable until the next timer or a post, with a manual clock it moves the
 * clock to the next due timer. A Quit takes effect only once the posted queue is empty.
 */
#include "platform/window/HeadlessEventLoop.h"

#include <algorithm>
#include <chrono>

CHeadlessEventLoop::CHeadlessEventLoop(IClock& clock) : m_clock(clock) {}

CHeadlessEventLoop::CHeadlessEventLoop(CManualClock& clock) : m_clock(clock), m_manual(&clock) {}

int CHeadlessEventLoop::Run() {
  for (;;) {
    int exitCode = 0;
    if (TakeQuit(exitCode)) return exitCode;
    if (DoReadyWork()) continue;
    // Wait fails only with a manual clock and no timer; a real clock waits for a post instead.
    if (!Wait(std::nullopt)) return kStalled;
  }
}

void CHeadlessEventLoop::Quit(int exitCode) {
  m_quit = true;
  m_exitCode = exitCode;
}

bool CHeadlessEventLoop::PumpOnce() {
  // Deferred work (a destroyed window's deletion) goes first, as in Run.
  if (DispatchDepth() == 0 && HasUnwoundWork()) {
    RunUnwoundWork();
    return true;
  }
  if (DispatchOnePosted() || FireDueTimer()) {
    // PumpOnce never calls the idle handler, but arms it so the loop calls it later.
    m_idleWanted = true;
    return true;
  }
  return false;
}

bool CHeadlessEventLoop::RunFor(uint64_t ms) {
  const uint64_t end = m_clock.NowMs() + ms;
  for (;;) {
    int exitCode = 0;
    if (TakeQuit(exitCode)) return true;
    // Example: RunFor(100) from time 0 sets end to 100; at 100 this test lets a timer due at 100
    // fire, and the check after the work ends the run.
    if (m_clock.NowMs() > end) return false;
    if (DoReadyWork()) continue;
    if (m_clock.NowMs() >= end) return false;
    Wait(end);
  }
}

void CHeadlessEventLoop::RunPending() {
  while (DoReadyWork()) {
  }
}

std::optional<uint64_t> CHeadlessEventLoop::NextTimerDue() const {
  std::optional<uint64_t> next;
  for (const auto& [key, timer] : Timers()) {
    // The earliest dueMs of all timers; empty when there are none.
    if (!next || timer.dueMs < *next) next = timer.dueMs;
  }
  return next;
}

void CHeadlessEventLoop::OnPosted() {
  {
    std::lock_guard<std::mutex> lock(m_wakeMutex);
    // Set under the lock so a waiter between testing m_woken and sleeping cannot miss the wake.
    m_woken = true;
  }
  m_wake.notify_one();
}

void CHeadlessEventLoop::OnTimerStarted(const STimerKey&, STimer& timer) {
  timer.dueMs = m_clock.NowMs() + timer.periodMs;
}

bool CHeadlessEventLoop::DoReadyWork() {
  RunUnwoundWork();
  if (DispatchOnePosted() || FireDueTimer()) {
    m_idleWanted = true;
    return true;
  }
  if (m_idleWanted) {
    // Returns true even when the handler wants no more; the next round then finds nothing and the
    // loop waits.
    m_idleWanted = CallIdle();
    return true;
  }
  return false;
}

bool CHeadlessEventLoop::FireDueTimer() {
  const uint64_t now = m_clock.NowMs();
  auto& timers = Timers();
  auto due = timers.end();
  for (auto it = timers.begin(); it != timers.end(); ++it) {
    if (it->second.dueMs > now) continue;
    // Earliest due first, ties by lower sequence: timers due at 50 with sequences 3 and 7 fire 3
    // first.
    if (due == timers.end() || it->second.dueMs < due->second.dueMs ||
        (it->second.dueMs == due->second.dueMs && it->second.sequence < due->second.sequence)) {
      due = it;
    }
  }
  if (due == timers.end()) return false;
  // A timer that fell behind fires once and is due a whole period later.
  due->second.dueMs = now + due->second.periodMs;
  STimerKey key = due->first;
  DispatchTimer(key);
  return true;
}

bool CHeadlessEventLoop::Wait(std::optional<uint64_t> until) {
  std::optional<uint64_t> target = NextTimerDue();
  if (until) target = target ? std::min(*target, *until) : *until;
  const uint64_t now = m_clock.NowMs();
  if (m_manual) {
    if (!target) return false;
    // A target already passed leaves the clock alone; the caller's next round fires the timer.
    if (*target > now) m_manual->Advance(*target - now);
    return true;
  }
  std::unique_lock<std::mutex> lock(m_wakeMutex);
  if (target) {
    if (*target > now) {
      m_wake.wait_for(lock, std::chrono::milliseconds(*target - now), [this] { return m_woken; });
    }
  } else {
    m_wake.wait(lock, [this] { return m_woken; });
  }
  // Cleared so the next wait sleeps again until a new post.
  m_woken = false;
  return true;
}

bool CHeadlessEventLoop::TakeQuit(int& exitCode) {
  // A pending quit waits while posted items remain.
  if (!m_quit || HasPosted()) return false;
  m_quit = false;
  exitCode = m_exitCode;
  return true;
}
