// The main frame's small dialogs: its own options and the dialogs it shows
// for the documents.

#include "app/MainFrame.h"
#include "app/MainMenus.h"
#include "app/SorvaleMessages.h"
#include "dialogs/DlgAnalIn.h"
#include "dialogs/DlgConvertToTxtOpts.h"
#include "dialogs/DlgDrawList.h"
#include "dialogs/DlgMatlab.h"
#include "dialogs/DlgOptions.h"
#include "dialogs/DlgScanInfo.h"
#include "dialogs/DlgSound.h"
#include "dialogs/DlgSplitter.h"
#include "dialogs/DlgStatus.h"
#include "recording/SetBoards.h"
#include "ui/DialogRunner.h"

// Only the splitter and sound dialogs report their outcome, true on OK; the other dialogs here
// ignore how they were closed.
bool CMainFrame::RunSplitterDialog(CDlgSplitterData& data) {
  CDlgSplitter dialog(*this, data);
  return DoModal(dialog) == IDOK;
}

bool CMainFrame::RunSoundDialog(CDlgSoundData& data) {
  // The sound dialog gets the document's path from the boards, or the empty string when the data
  // has no boards.
  const std::string documentPath = data.GetBoards() ? data.GetBoards()->GetPath() : std::string();
  CDlgSound dialog(*this, data, documentPath);
  return DoModal(dialog) == IDOK;
}

void CMainFrame::RunScanInfoDialog(CSetBoards& boards) {
  CDlgScanInfo dialog(*this, &boards);
  DoModal(dialog);
}

void CMainFrame::RunMatlabOptionsDialog(CSetBoards& boards) {
  // Besides the document's boards, this dialog is given the program-wide MATLAB export settings.
  CDlgMatlab dialog(*this, &boards, m_settings.exports);
  DoModal(dialog);
}

void CMainFrame::RunAnalogInputDialog(CSetBoards& boards) {
  // These two dialogs are built on the event loop rather than on the frame.
  CDlgAnalIn dialog(Loop(), &boards);
  DoModal(dialog);
}

void CMainFrame::RunInputDefinitionDialog(int mapFormat, CSetBoards& boards) {
  CDlgDrawList dialog(Loop(), mapFormat, &boards);
  DoModal(dialog);
}

void CMainFrame::ShowOptions() {
  CDlgOptions dialog(*this, m_settings);
  // The settings are replaced only on OK; a cancel leaves them as they were.
  if (DoModal(dialog) == IDOK) m_settings = dialog.GetSettings();
}

void CMainFrame::ShowStreamCommandOptions() {
  CDlgConvertToTxtOpts dialog(*this);
  DoModal(dialog);
}

bool CMainFrame::OnDialogCommand(uint32_t id) {
  switch (id) {
    case ID_CREATE_OPTIONS: ShowOptions(); return true;
    case ID_STREAM_FORMAT_DEFINITION: ShowStreamCommandOptions(); return true;
    // False lets OnCommand try the batch commands next.
    default: return false;
  }
}

std::unique_ptr<IStatusDialog> CMainFrame::MakeStatusDialog() {
  // The dialog asks for the file count through this lambda, so it sees the batch's count at the
  // time of asking. The lambda holds this, so the dialog must not outlive the frame.
  return std::make_unique<CDlgStatus>(Loop(), [this] { return static_cast<int>(m_commandLineBatch.FileCount()); });
}
