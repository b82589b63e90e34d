#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/window/EventLoop.h"

// The part of an event loop that does not depend on how the thread waits:
// the window table, the posted queue, the timer table, dispatch depth,
// deferred work and the idle count. The headless and wx loops derive from it.
class CEventLoopCore : public IEventLoop {
 public:
  CEventLoopCore();
  ~CEventLoopCore() override;
  CEventLoopCore(const CEventLoopCore&) = delete;
  CEventLoopCore& operator=(const CEventLoopCore&) = delete;

  WindowHandle AddWindow(CWindow& window) override;
  void RemoveWindow(WindowHandle handle) override;
  CWindow* FindWindow(WindowHandle handle) const override;

  bool PostMessage(WindowHandle target, uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0,
                   std::string text = {}) override;
  void PostCall(std::function<void()> call) override;
  intptr_t SendMessage(WindowHandle target, uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0,
                       const std::string& text = {}) override;

  bool SetTimer(WindowHandle window, uint32_t id, uint32_t periodMs) override;
  bool KillTimer(WindowHandle window, uint32_t id) override;

  void SetIdleHandler(IdleHandler handler) override { m_idle = std::move(handler); }

  void CallWhenUnwound(std::function<void()> task) override;
  void BeginDispatch() override { ++m_depth; }
  void EndDispatch() override;
  int DispatchDepth() const override { return m_depth; }

  const std::string& GetAppName() const override { return m_appName; }
  void SetAppName(std::string name) override { m_appName = std::move(name); }

  // Number of posted messages and calls waiting.
  size_t PostedCount() const;

 protected:
  struct STimerKey {
    WindowHandle window;
    uint32_t id;
    auto operator<=>(const STimerKey&) const = default;
  };
  struct STimer {
    uint32_t periodMs = 1;
    uint64_t dueMs = 0;     // next firing (used by loops that keep their own schedule)
    uint64_t sequence = 0;  // creation order, breaks ties between timers due together
  };

  // Hooks for the concrete loop.
  virtual void OnPosted() {}                                   // something was queued (any thread)
  virtual void OnTimerStarted(const STimerKey&, STimer&) {}    // new or restarted
  virtual void OnTimerStopped(const STimerKey&) {}
  virtual void OnUnwoundWorkQueued() {}                        // deferred work queued outside any dispatch

  bool HasPosted() const;
  // Takes the oldest posted message or call and handles it. False when none.
  bool DispatchOnePosted();
  // Sends WM_TIMER for the timer when it still exists.
  void DispatchTimer(const STimerKey& key);
  // Calls the idle handler with the running count; returns its "more".
  bool CallIdle();
  // Runs deferred work (only when no dispatch is under way).
  void RunUnwoundWork();
  bool HasUnwoundWork() const { return !m_unwound.empty(); }

  std::map<STimerKey, STimer>& Timers() { return m_timers; }
  const std::map<STimerKey, STimer>& Timers() const { return m_timers; }

 private:
  struct SQueued {
    WindowHandle target = kNoWindow;
    SMessage message;
    std::function<void()> call;
  };

  intptr_t Dispatch(WindowHandle target, const SMessage& message);
  void MessageHandled() { m_idleCount = 0; }

  std::thread::id m_thread;
  std::unordered_map<WindowHandle, CWindow*> m_windows;
  WindowHandle m_nextHandle = 1;
  mutable std::mutex m_queueMutex;
  std::deque<SQueued> m_posted;
  std::map<STimerKey, STimer> m_timers;
  uint64_t m_timerSequence = 0;
  IdleHandler m_idle;
  int m_idleCount = 0;
  int m_depth = 0;
  std::vector<std::function<void()>> m_unwound;
  std::string m_appName = "Sorvale";
};
