// The main frame's import of a MATLAB .mat file into a new map file.
#include <optional>

#include "app/MainFrame.h"
#include "platform/Paths.h"

// The import dialog is shown without a modal loop and is made modal by disabling the main window.
// Its end callback frees it, enables the window again, and opens the map file on OK.
void CMainFrame::ConvertMatToMap(const std::string& matPath) {
  // A second call while an import runs returns without asking the user anything.
  if (m_pMatImport) return;  // one import at a time
  if (MessageBox("Matlab format files must be converted to map format files to be opened.\n"
                 "Do you want to proceed with this operation?",
                 "Question", EPromptKind::eOkCancel, eAnswerCancel) != eAnswerOk) {
    return;
  }
  const std::optional<std::string> target = GetShell().ChooseFileFrom(
      "Save As", "Map Files (*.map)|*.map|All Files (*.*)|*.*||", true, WithoutExtension(matPath) + ".map");
  if (!target) return;

  auto dialog = std::make_unique<CDlgMatlabFile>(*this, matPath, *target);
  const int show = GetShowState();
  maprec::SWindowPlacement placement;
  placement.flags = 2;
  // A minimized frame gives the dialog a maximized state instead, so the dialog never opens
  // minimized.
  placement.showCommand = show == SW_SHOWMINIMIZED || show == SW_MINIMIZE ? SW_SHOWMAXIMIZED : show;
  placement.minX = placement.minY = placement.maxX = placement.maxY = -1;
  dialog->SetWindowPlacement(placement);
  const std::string targetPath = *target;
  dialog->SetOnEnded([this, targetPath](int result) {
    // The face is released before the dialog it was made from.
    m_pMatImportFace.reset();
    m_pMatImport.reset();
    EnableWindow(true);
    if (result == IDOK) m_documents.OpenDocumentFile(targetPath);
  });
  if (m_matImportFaceMaker) m_pMatImportFace = m_matImportFaceMaker(*dialog);
  m_pMatImport = std::move(dialog);
  // Modal: the main window waits for the dialog.
  EnableWindow(false);
  m_pMatImport->ShowWindow(SW_SHOW);
  m_pMatImport->OnInitDialog();
}
