#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <vector>

#include <wx/event.h>
#include <wx/timer.h>

#include "platform/window/EventLoopCore.h"

class wxEventLoopBase;
class wxIdleEvent;

// The event loop of the program with windows. Posted messages are handed to
// the toolkit's queue (queued calls), timers are wxTimers and the idle
// handler runs on the toolkit's idle events (asking for more while it wants
// more). Posted messages still come before timers: a timer handles every
// message posted before it first.
//
// Create it after the toolkit has started (wxTheApp exists), on its thread.
class CWxEventLoop : public CEventLoopCore, public wxEvtHandler {
 public:
  CWxEventLoop();
  ~CWxEventLoop() override;

  // Runs a toolkit event loop until Quit.
  int Run() override;
  // Ends the loop Run started, or the application's main loop.
  void Quit(int exitCode) override;
  // Handles one posted message, else one waiting toolkit event, without waiting.
  bool PumpOnce() override;
  void SetIdleHandler(IdleHandler handler) override;

 protected:
  void OnPosted() override;
  void OnTimerStarted(const STimerKey& key, STimer& timer) override;
  void OnTimerStopped(const STimerKey& key) override;
  void OnUnwoundWorkQueued() override;

 private:
  class CTimer : public wxTimer {
   public:
    CTimer(CWxEventLoop& owner, const STimerKey& key) : m_owner(owner), m_key(key) {}
    void Notify() override { m_owner.OnTimerTick(m_key); }

   private:
    CWxEventLoop& m_owner;
    STimerKey m_key;
  };

  void DrainPosted();
  void OnTimerTick(const STimerKey& key);
  void OnIdle(wxIdleEvent& event);
  void ExitIfQuitting();

  std::map<STimerKey, std::unique_ptr<CTimer>> m_wxTimers;
  std::vector<std::unique_ptr<CTimer>> m_retired;  // stopped, deleted outside their own tick
  std::atomic<bool> m_drainQueued{false};
  wxEventLoopBase* m_running = nullptr;
  bool m_quit = false;
  int m_exitCode = 0;
};
