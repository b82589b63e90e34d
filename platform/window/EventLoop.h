#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/window/Messages.h"

class CWindow;

// The message loop of the user-interface thread: windows by handle, posted
// and sent messages, timers, the application's idle handler and work deferred
// until no handler is on the stack. Two implementations: headless (own queue,
// driven by a clock) and wx.
//
// Order of work, as on the desktop system the program comes from:
// 1. posted messages (and posted calls), oldest first;
// 2. when none is waiting, one timer that is due (lower priority than any
//    posted message; a timer that fell behind fires once, not once per period);
// 3. when nothing is waiting, the idle handler, with a count that starts at 0
//    after each message or timer and grows while it keeps asking for more.
//
// Everything except PostMessage and PostCall belongs to the user-interface
// thread; those two may be called from any thread.
class IEventLoop {
 public:
  // Called when the queue is empty; returns true to be called again at once.
  using IdleHandler = std::function<bool(int idleCount)>;

  virtual ~IEventLoop() = default;

  // Windows register themselves; handles are never reused.
  virtual WindowHandle AddWindow(CWindow& window) = 0;
  // Forgets the window and kills its timers; messages still queued for it are dropped.
  virtual void RemoveWindow(WindowHandle handle) = 0;
  virtual CWindow* FindWindow(WindowHandle handle) const = 0;

  // Queues a message for the window. False when the target does not exist
  // (known only on the loop's thread; checked again when the message is
  // taken from the queue, so a message to a window that went meanwhile is
  // dropped).
  virtual bool PostMessage(WindowHandle target, uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0,
                           std::string text = {}) = 0;
  // Queues a call, handled in order with the posted messages.
  virtual void PostCall(std::function<void()> call) = 0;
  // Handles a message at once and returns the handler's result (0 when the
  // target does not exist).
  virtual intptr_t SendMessage(WindowHandle target, uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0,
                               const std::string& text = {}) = 0;

  // Starts or restarts a timer of a window (WM_TIMER with wParam = id). A
  // period of 0 counts as 1 ms. False when the window does not exist.
  virtual bool SetTimer(WindowHandle window, uint32_t id, uint32_t periodMs) = 0;
  // False when there was no such timer.
  virtual bool KillTimer(WindowHandle window, uint32_t id) = 0;

  virtual void SetIdleHandler(IdleHandler handler) = 0;

  // Runs until Quit; returns the exit code given to Quit.
  virtual int Run() = 0;
  // Ends Run once no posted message is left (as a quit message would).
  virtual void Quit(int exitCode) = 0;
  // Handles one waiting posted message or due timer without waiting and
  // without the idle handler, for long operations that keep the program
  // alive. False when there was nothing to do.
  virtual bool PumpOnce() = 0;

  // Runs the task once no message handler, timer, idle call or document step
  // is on the stack (at once when the current dispatch unwinds; from the loop
  // when called outside any dispatch). Used for closes and other work that
  // destroys objects.
  virtual void CallWhenUnwound(std::function<void()> task) = 0;
  // Dispatch scopes: everything that calls into windows or documents from
  // outside a message runs inside one (see CDispatchScope).
  virtual void BeginDispatch() = 0;
  virtual void EndDispatch() = 0;
  virtual int DispatchDepth() const = 0;

  // Default caption of message boxes that give none.
  virtual const std::string& GetAppName() const = 0;
  virtual void SetAppName(std::string name) = 0;
};

// Marks a dispatch for its lifetime: deferred work waits until the outermost
// scope ends.
class CDispatchScope {
 public:
  explicit CDispatchScope(IEventLoop& loop) : m_loop(loop) { m_loop.BeginDispatch(); }
  ~CDispatchScope() { m_loop.EndDispatch(); }
  CDispatchScope(const CDispatchScope&) = delete;
  CDispatchScope& operator=(const CDispatchScope&) = delete;

 private:
  IEventLoop& m_loop;
};
