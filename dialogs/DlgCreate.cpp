/*
 * Keeps the report lines in arrival order and tells any view of each change. Every new line shows
 * the window; Clear-and-close empties the lines and hides it.
 */
#include "dialogs/DlgCreate.h"

CDlgCreate::CDlgCreate(IEventLoop& loop) : CDialog(loop, IDD) { SetWindowText("File creating report"); }

void CDlgCreate::AddLine(const std::string& line) {
  m_aLines.push_back(line);
  if (m_pView) m_pView->LineAdded(line);
  ShowWindow(SW_SHOW);
}

bool CDlgCreate::OnCommand(uint32_t id) {
  if (id != IDC_CLEAR_AND_CLOSE) return CDialog::OnCommand(id);
  m_aLines.clear();
  if (m_pView) m_pView->LinesCleared();
  ShowWindow(SW_HIDE);
  return true;
}
