/*
 * Imports one MATLAB file into a map file the user names, through a dialog held in m_pDialog.
 * While that dialog exists, a second Start does nothing and the main window stays disabled. The
 * dialog's end callback releases it, enables the window again and opens the map file when the
 * result is IDOK.
 */
#include "app/drivers/MatImportDriver.h"

#include <optional>

#include "app/OpenRecordings.h"
#include "app/drivers/DriverHost.h"
#include "dialogs/DlgMatlabFile.h"
#include "platform/Paths.h"
#include "platform/ShellServices.h"
#include "platform/window/DocManager.h"
#include "platform/window/Window.h"

CMatImportDriver::CMatImportDriver(IDriverHost& host) : m_host(host) {}

CMatImportDriver::~CMatImportDriver() = default;

void CMatImportDriver::Start(const std::string& matPath) {
  if (m_pDialog) return;  // one import at a time
  CWindow& window = m_host.Window();
  if (window.MessageBox("Matlab format files must be converted to map format files to be opened.\n"
                        "Do you want to proceed with this operation?",
                        "Question", EPromptKind::eOkCancel, eAnswerCancel) != eAnswerOk) {
    return;
  }
  // The offered name is the MATLAB file's path with .map as its extension.
  const std::optional<std::string> target = GetShell().ChooseFileFrom(
      "Save As", "Map Files (*.map)|*.map|All Files (*.*)|*.*||", true, WithoutExtension(matPath) + ".map");
  if (!target) return;
  // The import never writes over what it reads, nor over a recording open in a window.
  if (!MayWriteFromWindows(m_host, {matPath}, *target)) return;

  auto dialog = std::make_unique<CDlgMatlabFile>(window, matPath, *target);
  const int show = window.GetShowState();
  maprec::SWindowPlacement placement;
  placement.flags = 2;
  // The dialog takes the main window's show state, except that a minimized window gives maximized.
  placement.showCommand = show == SW_SHOWMINIMIZED || show == SW_MINIMIZE ? SW_SHOWMAXIMIZED : show;
  placement.minX = placement.minY = placement.maxX = placement.maxY = -1;
  dialog->SetWindowPlacement(placement);
  const std::string targetPath = *target;
  dialog->SetOnEnded([this, targetPath](int result) {
    // The face is released before the dialog it was made for.
    m_pFace.reset();
    m_pDialog.reset();
    m_host.Window().EnableWindow(true);
    if (result == IDOK) m_host.Documents().OpenDocumentFile(targetPath);
  });
  if (m_faceMaker) m_pFace = m_faceMaker(*dialog);
  m_pDialog = std::move(dialog);
  // Modal: the main window waits for the dialog.
  window.EnableWindow(false);
  m_pDialog->ShowWindow(SW_SHOW);
  m_pDialog->OnInitDialog();
}
