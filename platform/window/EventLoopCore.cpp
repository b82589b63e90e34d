/*
 * Holds the loop state that does not depend on how the thread waits: a window table keyed by
 * handles that only grow, a mutex-guarded queue of posted messages and calls, a timer table
 * ordered by window and id, a dispatch depth and a list of deferred tasks. Every path into a
 * window (Dispatch, posted calls, the idle handler) opens a CDispatchScope, so the depth counts
 * handlers on the stack, and the end of the outermost scope runs the deferred work. Derived loops
 * drive DispatchOnePosted, DispatchTimer and CallIdle and learn of changes through the On… hooks.
 * Handling a posted item or a timer resets the idle count to 0.
 */
#include "platform/window/EventLoopCore.h"

#include <algorithm>
#include <thread>

#include "platform/window/Window.h"

// The constructing thread counts as the loop's thread; PostMessage checks its target only when
// called from it.
CEventLoopCore::CEventLoopCore() : m_thread(std::this_thread::get_id()) {}

// Work still waiting (the deletion of a window destroyed after the loop last
// ran, at the end of the program) is done rather than dropped.
CEventLoopCore::~CEventLoopCore() { RunUnwoundWork(); }

WindowHandle CEventLoopCore::AddWindow(CWindow& window) {
  // Handles start at 1 and only grow, so kNoWindow (0) is never given out and an old handle never
  // names a newer window.
  WindowHandle handle = m_nextHandle++;
  m_windows[handle] = &window;
  return handle;
}

void CEventLoopCore::RemoveWindow(WindowHandle handle) {
  m_windows.erase(handle);
  // The key is copied before erase because the node is gone afterwards; erase returns the next
  // element, so the loop goes on without skipping any.
  for (auto it = m_timers.begin(); it != m_timers.end();) {
    if (it->first.window == handle) {
      STimerKey key = it->first;
      it = m_timers.erase(it);
      OnTimerStopped(key);
    } else {
      ++it;
    }
  }
}

CWindow* CEventLoopCore::FindWindow(WindowHandle handle) const {
  auto it = m_windows.find(handle);
  return it == m_windows.end() ? nullptr : it->second;
}

bool CEventLoopCore::PostMessage(WindowHandle target, uint32_t message, uintptr_t wParam, intptr_t lParam,
                                 std::string text) {
  // Refused on any thread, since no window can have this handle.
  if (target == kNoWindow) return false;
  // The window table belongs to the loop's thread; other threads post blind.
  if (std::this_thread::get_id() == m_thread && !FindWindow(target)) return false;
  {
    // The lock covers only the push; OnPosted runs after it is released, so the hook never runs
    // under the queue lock.
    std::lock_guard<std::mutex> lock(m_queueMutex);
    SQueued queued;
    queued.target = target;
    queued.message = SMessage{message, wParam, lParam, std::move(text)};
    m_posted.push_back(std::move(queued));
  }
  OnPosted();
  return true;
}

void CEventLoopCore::PostCall(std::function<void()> call) {
  if (!call) return;
  {
    std::lock_guard<std::mutex> lock(m_queueMutex);
    SQueued queued;
    queued.call = std::move(call);
    m_posted.push_back(std::move(queued));
  }
  OnPosted();
}

intptr_t CEventLoopCore::SendMessage(WindowHandle target, uint32_t message, uintptr_t wParam, intptr_t lParam,
                                     const std::string& text) {
  // A sent message skips the queue and leaves the idle count as it is.
  return Dispatch(target, SMessage{message, wParam, lParam, text});
}

bool CEventLoopCore::SetTimer(WindowHandle window, uint32_t id, uint32_t periodMs) {
  if (!FindWindow(window)) return false;
  STimerKey key{window, id};
  // operator[] makes the timer or reuses it; a restart takes a new sequence number, so it loses
  // ties to timers started before it.
  STimer& timer = m_timers[key];
  timer.periodMs = std::max<uint32_t>(periodMs, 1);
  timer.sequence = ++m_timerSequence;
  OnTimerStarted(key, timer);
  return true;
}

bool CEventLoopCore::KillTimer(WindowHandle window, uint32_t id) {
  STimerKey key{window, id};
  // erase returns how many entries went, 0 when there was no such timer.
  if (m_timers.erase(key) == 0) return false;
  OnTimerStopped(key);
  return true;
}

void CEventLoopCore::CallWhenUnwound(std::function<void()> task) {
  if (!task) return;
  // Inside a dispatch the task only waits for the outermost EndDispatch; at depth 0 the derived
  // loop is told, so it can run the task itself.
  m_unwound.push_back(std::move(task));
  if (m_depth == 0) OnUnwoundWorkQueued();
}

void CEventLoopCore::EndDispatch() {
  // An EndDispatch without a matching Begin leaves the depth at 0.
  if (m_depth > 0) --m_depth;
  if (m_depth == 0 && !m_unwound.empty()) RunUnwoundWork();
}

size_t CEventLoopCore::PostedCount() const {
  std::lock_guard<std::mutex> lock(m_queueMutex);
  return m_posted.size();
}

bool CEventLoopCore::HasPosted() const { return PostedCount() != 0; }

bool CEventLoopCore::DispatchOnePosted() {
  SQueued queued;
  {
    // The lock is held only while the item is taken; the handler runs unlocked, so it can post
    // more.
    std::lock_guard<std::mutex> lock(m_queueMutex);
    if (m_posted.empty()) return false;
    queued = std::move(m_posted.front());
    m_posted.pop_front();
  }
  MessageHandled();
  if (queued.call) {
    // A posted call gets its own scope; a message gets one from Dispatch.
    CDispatchScope scope(*this);
    queued.call();
  } else {
    // Dispatch drops a message whose window was removed after it was posted.
    Dispatch(queued.target, queued.message);
  }
  return true;
}

void CEventLoopCore::DispatchTimer(const STimerKey& key) {
  // A timer killed by an earlier handler is not fired.
  if (m_timers.find(key) == m_timers.end()) return;
  MessageHandled();
  Dispatch(key.window, SMessage{WM_TIMER, key.id, 0, {}});
}

bool CEventLoopCore::CallIdle() {
  if (!m_idle) return false;
  CDispatchScope scope(*this);
  // Post-increment: the first idle call after a message or timer gets 0, then 1, 2, …
  return m_idle(m_idleCount++);
}

void CEventLoopCore::RunUnwoundWork() {
  if (m_depth != 0) return;
  // Work queued by a task runs in the next round, still before the loop goes on.
  while (!m_unwound.empty()) {
    std::vector<std::function<void()>> batch;
    batch.swap(m_unwound);
    // The raised depth keeps tasks that dispatch from running this list again from inside; tasks
    // they queue land in the emptied m_unwound and run in the next round of the while.
    ++m_depth;
    for (auto& task : batch) task();
    --m_depth;
  }
}

intptr_t CEventLoopCore::Dispatch(WindowHandle target, const SMessage& message) {
  CWindow* window = FindWindow(target);
  // A missing target returns 0 without opening a scope.
  if (!window) return 0;
  CDispatchScope scope(*this);
  return window->WindowProc(message);
}
