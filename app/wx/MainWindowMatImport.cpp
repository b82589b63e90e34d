/*
 * Gives the main frame a maker that builds each import dialog's face over parent, held
 * type-erased.
 */
#include "app/wx/MainWindowMatImport.h"

#include <memory>

#include "app/MainFrame.h"
#include "dialogs/wx/DlgMatlabFileFace.h"

void InstallMatImportFace(CMainFrame& frame, wxWindow* parent) {
  frame.SetMatImportFaceMaker([parent](CDlgMatlabFile& dialog) -> std::shared_ptr<void> {
    return std::make_shared<CDlgMatlabFileFace>(dialog, parent);
  });
}
