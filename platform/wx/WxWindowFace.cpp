#include "platform/wx/WxWindowFace.h"

#include <wx/mdi.h>
#include <wx/string.h>
#include <wx/toplevel.h>
#include <wx/window.h>

// A null widget is allowed: every override then does nothing. The current show state and a
// non-empty title are pushed at once, so a face attached after the window was set up still matches
// it.
CWxWindowFace::CWxWindowFace(CWindow& window, wxWindow* widget) : m_window(&window), m_widget(widget) {
  m_window->SetFace(this);
  if (!m_widget) return;
  m_widget->Bind(wxEVT_MENU, &CWxWindowFace::OnMenu, this);
  m_widget->Bind(wxEVT_UPDATE_UI, &CWxWindowFace::OnUpdateUI, this);
  m_widget->Bind(wxEVT_CLOSE_WINDOW, &CWxWindowFace::OnCloseRequest, this);
  m_widget->Bind(wxEVT_DESTROY, &CWxWindowFace::OnWidgetDestroyed, this);
  ShowFace(window.GetShowState());
  if (!window.GetWindowText().empty()) TitleChanged(window.GetWindowText());
}

CWxWindowFace::~CWxWindowFace() {
  // Cleared only if the window still points here, since another face may have been set since.
  if (m_window && m_window->GetFace() == this) m_window->SetFace(nullptr);
  Unbind();
}

void CWxWindowFace::ShowFace(int showCommand) {
  if (!m_widget) return;
  // Minimize and maximize reach top-level widgets only; the cast is null for others, which still
  // get Show below.
  auto* topLevel = dynamic_cast<wxTopLevelWindow*>(m_widget);
  switch (showCommand) {
    case SW_HIDE:
      m_widget->Hide();
      return;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
      if (topLevel) topLevel->Iconize(true);
      break;
    case SW_SHOWMAXIMIZED:
      if (topLevel) topLevel->Maximize(true);
      break;
    case SW_RESTORE:
      if (topLevel) {
        topLevel->Iconize(false);
        topLevel->Maximize(false);
      }
      break;
    default:
      break;
  }
  // Every command other than SW_HIDE ends here, including minimize and maximize.
  m_widget->Show();
}

void CWxWindowFace::TitleChanged(const std::string& title) {
  if (m_widget) m_widget->SetLabel(wxString::FromUTF8(title.c_str()));
}

void CWxWindowFace::EnabledChanged(bool enabled) {
  if (m_widget) m_widget->Enable(enabled);
}

void CWxWindowFace::Invalidate() {
  if (m_widget) m_widget->Refresh();
}

void CWxWindowFace::Activate() {
  if (auto* child = dynamic_cast<wxMDIChildFrame*>(m_widget)) {
    child->Activate();
  } else if (auto* topLevel = dynamic_cast<wxTopLevelWindow*>(m_widget)) {
    topLevel->Raise();
  }
}

void CWxWindowFace::WindowDestroyed() {
  // The window link goes first so no event raised while the widget dies reaches the object, and
  // the handlers are removed before Destroy so OnWidgetDestroyed does not run for it.
  m_window = nullptr;
  wxWindow* widget = m_widget;
  Unbind();
  m_widget = nullptr;
  if (widget) widget->Destroy();
}

void CWxWindowFace::OnMenu(wxCommandEvent& event) {
  // An unhandled command is skipped so the toolkit passes it on to other handlers.
  if (!m_window || !m_window->ExecuteCommand(static_cast<uint32_t>(event.GetId()))) event.Skip();
}

void CWxWindowFace::OnUpdateUI(wxUpdateUIEvent& event) {
  // Negative ids are passed on rather than converted to a command id.
  if (!m_window || event.GetId() < 0) {
    event.Skip();
    return;
  }
  // A control no target answers for keeps the state its face gave it (the
  // toolkit asks for every control at every idle time).
  const std::optional<SCommandState> state = m_window->FindCommandState(static_cast<uint32_t>(event.GetId()));
  if (!state) return;
  event.Enable(state->enabled);
  if (state->checked) event.Check(*state->checked);
  if (!state->text.empty()) event.SetText(wxString::FromUTF8(state->text.c_str()));
}

void CWxWindowFace::OnCloseRequest(wxCloseEvent& event) {
  // A close that cannot be vetoed is sent synchronously so the object handles WM_CLOSE before the
  // widget is destroyed by the default handling that Skip allows.
  if (!m_window || !event.CanVeto()) {
    // Closing cannot be refused: the object hears of it, then the widget goes.
    if (m_window) m_window->SendMessage(WM_CLOSE);
    event.Skip();
    return;
  }
  // The close is refused here and posted; the default OnClose then destroys the window, which
  // destroys the widget through WindowDestroyed.
  event.Veto();
  m_window->PostMessage(WM_CLOSE);
}

void CWxWindowFace::OnWidgetDestroyed(wxWindowDestroyEvent& event) {
  event.Skip();
  // Only the bound widget's own destruction clears the pointer; the event is skipped so others
  // still see it.
  if (event.GetEventObject() == m_widget) {
    Unbind();
    m_widget = nullptr;
  }
}

void CWxWindowFace::Unbind() {
  if (!m_widget) return;
  m_widget->Unbind(wxEVT_MENU, &CWxWindowFace::OnMenu, this);
  m_widget->Unbind(wxEVT_UPDATE_UI, &CWxWindowFace::OnUpdateUI, this);
  m_widget->Unbind(wxEVT_CLOSE_WINDOW, &CWxWindowFace::OnCloseRequest, this);
  m_widget->Unbind(wxEVT_DESTROY, &CWxWindowFace::OnWidgetDestroyed, this);
}
