/*
 * Wraps a handle that the event loop hands out for this object, so that posts, sends and timers go
 * through the loop only while the handle is live. Title, enabled and show state are kept here and
 * pushed to the optional face. A child registers its handle with its parent's child list.
 * DestroyWindow and the destructor both end in Release, which clears the handle, so whichever runs
 * first does the work and the other finds nothing left to do.
 */
#include "platform/window/Window.h"

#include <algorithm>

#include "platform/ShellServices.h"

CWindow::CWindow(IEventLoop& loop) : m_loop(loop) { m_handle = m_loop.AddWindow(*this); }

CWindow::CWindow(CWindow& parent) : m_loop(parent.m_loop), m_parent(parent.m_handle) {
  m_handle = m_loop.AddWindow(*this);
  parent.m_children.push_back(m_handle);
}

CWindow::~CWindow() {
  // Derived parts are gone already, so OnDestroy is not called here.
  if (m_face) m_face->WindowDestroyed();
  m_face = nullptr;
  Release();
}

// The parent is looked up through the loop by handle, so a parent already removed from the loop
// yields null rather than a dangling pointer.
CWindow* CWindow::GetParent() const { return m_parent == kNoWindow ? nullptr : m_loop.FindWindow(m_parent); }

bool CWindow::PostMessage(uint32_t message, uintptr_t wParam, intptr_t lParam, std::string text) {
  if (!IsWindow()) return false;
  return m_loop.PostMessage(m_handle, message, wParam, lParam, std::move(text));
}

void CWindow::PostWhenUnwound(uint32_t message, uintptr_t wParam) {
  // The lambda takes the loop and a copy of the handle, never this, because the object may be
  // freed before the call runs; FindWindow then decides whether the post still happens.
  IEventLoop& loop = m_loop;
  const WindowHandle handle = m_handle;
  loop.CallWhenUnwound([&loop, handle, message, wParam] {
    if (loop.FindWindow(handle)) loop.PostMessage(handle, message, wParam);
  });
}

intptr_t CWindow::SendMessage(uint32_t message, uintptr_t wParam, intptr_t lParam, const std::string& text) {
  if (!IsWindow()) return 0;
  return m_loop.SendMessage(m_handle, message, wParam, lParam, text);
}

bool CWindow::SetTimer(uint32_t id, uint32_t periodMs) {
  return IsWindow() && m_loop.SetTimer(m_handle, id, periodMs);
}

bool CWindow::KillTimer(uint32_t id) { return IsWindow() && m_loop.KillTimer(m_handle, id); }

bool CWindow::ShowWindow(int showCommand) {
  // The state is stored before the face is told, so a face reading GetShowState during ShowFace
  // sees the new value.
  bool wasVisible = IsWindowVisible();
  m_showState = showCommand;
  if (m_face) m_face->ShowFace(showCommand);
  return wasVisible;
}

void CWindow::ActivateFrame() {
  // SW_SHOW is issued only when hidden, so a minimized or maximized state is not replaced.
  if (!IsWindowVisible()) ShowWindow(SW_SHOW);
  if (m_face) m_face->Activate();
}

void CWindow::EnableWindow(bool enable) {
  if (m_enabled == enable) return;
  m_enabled = enable;
  if (m_face) m_face->EnabledChanged(enable);
}

void CWindow::SetWindowText(const std::string& text) {
  if (m_title == text) return;
  m_title = text;
  if (m_face) m_face->TitleChanged(m_title);
}

void CWindow::Invalidate() {
  if (m_face) m_face->Invalidate();
}

int CWindow::MessageBox(const std::string& text, const std::string& caption, EPromptKind kind, int unattended) {
  return GetShell().Prompt(caption.empty() ? m_loop.GetAppName() : caption, text, kind, unattended);
}

bool CWindow::ExecuteCommand(uint32_t id) { return SendMessage(WM_COMMAND, id) != 0; }

SCommandState CWindow::QueryCommand(uint32_t id) { return FindCommandState(id).value_or(SCommandState{}); }

std::optional<SCommandState> CWindow::FindCommandState(uint32_t id) {
  if (!IsWindow()) return std::nullopt;
  SCommandState state;
  CDispatchScope scope(m_loop);
  if (!RouteUpdateCommand(id, state)) return std::nullopt;
  return state;
}

void CWindow::DestroyWindow() {
  // The flag stops a second pass when OnDestroy, a child or the face calls DestroyWindow again.
  if (!IsWindow() || m_destroying) return;
  m_destroying = true;
  // Iterates over a copy because each child's Release erases its handle from this vector.
  for (WindowHandle child : std::vector<WindowHandle>(m_children)) {
    if (CWindow* window = m_loop.FindWindow(child)) window->DestroyWindow();
  }
  OnDestroy();
  if (m_face) {
    IWindowFace* face = m_face;
    // The face pointer is cleared before WindowDestroyed, so calls made back into the window while
    // the widget goes find no face.
    m_face = nullptr;
    face->WindowDestroyed();
  }
  Release();
}

intptr_t CWindow::WindowProc(const SMessage& message) {
  switch (message.id) {
    case WM_COMMAND:
      return RouteCommand(CommandIdOf(message.wParam)) ? 1 : 0;
    case WM_TIMER:
      OnTimer(static_cast<uint32_t>(message.wParam));
      return 0;
    case WM_CLOSE:
      OnClose();
      return 0;
    default:
      return OnMessage(message.id, message.wParam, message.lParam, message.text);
  }
}

bool CWindow::RouteCommand(uint32_t id) { return OnCommand(id); }

bool CWindow::RouteUpdateCommand(uint32_t id, SCommandState& state) { return OnUpdateCommand(id, state); }

void CWindow::Release() {
  if (m_handle == kNoWindow) return;
  if (CWindow* parent = GetParent()) {
    auto& siblings = parent->m_children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), m_handle), siblings.end());
  }
  m_loop.RemoveWindow(m_handle);
  m_handle = kNoWindow;
  // After release the window reports hidden.
  m_showState = SW_HIDE;
}
