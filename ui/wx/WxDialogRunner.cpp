#include "ui/wx/WxDialogRunner.h"

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#include "ui/wx/DialogFace.h"

namespace {

// The window the dialog is shown over: the application's top window, or
// another shown top-level window, but never one on its way out (it would
// take the dialog with it).
wxWindow* DialogParent() {
  auto usable = [](wxWindow* window) {
    return window && window->IsShown() && !window->IsBeingDeleted() && !wxTheApp->IsScheduledForDestruction(window);
  };
  if (!wxTheApp) return nullptr;
  if (wxWindow* top = wxTheApp->GetTopWindow(); usable(top)) return top;
  for (wxWindow* window : wxTopLevelWindows)
    if (usable(window)) return window;
  return nullptr;
}

}  // namespace

int CWxDialogRunner::RunModal(CDialog& dialog) {
  auto maker = m_makers.find(std::type_index(typeid(dialog)));
  if (maker == m_makers.end()) return m_headless.RunModal(dialog);
  dialog.OnInitDialog();
  if (!dialog.IsWindow()) return dialog.GetResult();
  std::unique_ptr<CDialogFace> face = maker->second(dialog, DialogParent());
  dialog.ShowWindow(SW_SHOW);
  if (wxDialog* widget = face->Widget()) widget->CentreOnParent();
  if (m_shown) {
    m_shown(*face);
  } else if (dialog.IsWindow()) {
    wxGUIEventLoop loop;
    face->SetEndedHandler([&loop] { loop.ScheduleExit(); });
    wxWindowDisabler others(face->Widget());
    loop.Run();
  }
  if (dialog.IsWindow()) dialog.ExecuteCommand(IDCANCEL);
  return dialog.GetResult();
}
