#include "ui/wx/WxDialogRunner.h"

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/utils.h>

#include "ui/wx/DialogFace.h"

int CWxDialogRunner::RunModal(CDialog& dialog) {
  auto maker = m_makers.find(std::type_index(typeid(dialog)));
  if (maker == m_makers.end()) return m_headless.RunModal(dialog);
  dialog.OnInitDialog();
  if (!dialog.IsWindow()) return dialog.GetResult();
  wxWindow* parent = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
  std::unique_ptr<CDialogFace> face = maker->second(dialog, parent);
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
