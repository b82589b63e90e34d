#include "platform/wx/WxEventLoop.h"

#include <wx/app.h>
#include <wx/evtloop.h>

CWxEventLoop::CWxEventLoop() {
  if (wxTheApp) wxTheApp->Bind(wxEVT_IDLE, &CWxEventLoop::OnIdle, this);
}

CWxEventLoop::~CWxEventLoop() {
  if (wxTheApp) wxTheApp->Unbind(wxEVT_IDLE, &CWxEventLoop::OnIdle, this);
  for (auto& [key, timer] : m_wxTimers) timer->Stop();
}

int CWxEventLoop::Run() {
  wxGUIEventLoop loop;
  wxEventLoopBase* outer = m_running;
  m_running = &loop;
  // The toolkit sends idle events only after some event; start with one.
  wxWakeUpIdle();
  int code = loop.Run();
  m_running = outer;
  if (m_quit) {
    m_quit = false;
    code = m_exitCode;
  }
  return code;
}

void CWxEventLoop::SetIdleHandler(IdleHandler handler) {
  CEventLoopCore::SetIdleHandler(std::move(handler));
  wxWakeUpIdle();
}

void CWxEventLoop::Quit(int exitCode) {
  m_quit = true;
  m_exitCode = exitCode;
  if (!HasPosted()) ExitIfQuitting();
}

bool CWxEventLoop::PumpOnce() {
  if (DispatchOnePosted()) return true;
  wxEventLoopBase* active = wxEventLoopBase::GetActive();
  return active && active->DispatchTimeout(0) == 1;
}

void CWxEventLoop::OnPosted() {
  // Any thread: one queued call drains what is waiting.
  if (!m_drainQueued.exchange(true)) CallAfter(&CWxEventLoop::DrainPosted);
}

void CWxEventLoop::OnTimerStarted(const STimerKey& key, STimer& timer) {
  auto& wx = m_wxTimers[key];
  if (!wx) wx = std::make_unique<CTimer>(*this, key);
  wx->Start(static_cast<int>(timer.periodMs), wxTIMER_CONTINUOUS);
}

void CWxEventLoop::OnTimerStopped(const STimerKey& key) {
  auto it = m_wxTimers.find(key);
  if (it == m_wxTimers.end()) return;
  it->second->Stop();
  m_retired.push_back(std::move(it->second));
  m_wxTimers.erase(it);
}

void CWxEventLoop::OnUnwoundWorkQueued() {
  CallAfter([this] { RunUnwoundWork(); });
}

void CWxEventLoop::DrainPosted() {
  m_drainQueued = false;
  // What was waiting when the drain began; later posts queue another drain,
  // so the toolkit's own events are not starved.
  for (size_t waiting = PostedCount(); waiting > 0 && DispatchOnePosted(); --waiting) {
  }
  if (HasPosted()) {
    OnPosted();
  } else {
    ExitIfQuitting();
  }
  // The idle handler gets its turn after messages, as after any event.
  wxWakeUpIdle();
}

void CWxEventLoop::OnTimerTick(const STimerKey& key) {
  // Posted messages go before timers.
  while (DispatchOnePosted()) {
  }
  DispatchTimer(key);
  wxWakeUpIdle();
}

void CWxEventLoop::OnIdle(wxIdleEvent& event) {
  event.Skip();
  m_retired.clear();
  RunUnwoundWork();
  if (HasPosted()) {
    DrainPosted();
    event.RequestMore();
    return;
  }
  if (CallIdle()) event.RequestMore();
}

void CWxEventLoop::ExitIfQuitting() {
  if (!m_quit) return;
  if (m_running) {
    m_running->ScheduleExit(m_exitCode);
  } else if (wxTheApp) {
    m_quit = false;
    wxTheApp->ExitMainLoop();
  }
}
