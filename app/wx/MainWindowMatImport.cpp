#include "app/wx/MainWindowMatImport.h"

#include <cctype>
#include <memory>

#include "app/MainFrame.h"
#include "dialogs/wx/DlgMatlabFileFace.h"
#include "platform/Paths.h"

void InstallMatImportFace(CMainFrame& frame, wxWindow* parent) {
  frame.SetMatImportFaceMaker([parent](CDlgMatlabFile& dialog) -> std::shared_ptr<void> {
    return std::make_shared<CDlgMatlabFileFace>(dialog, parent);
  });
}

bool IsMatImportPath(const std::string& path) {
  std::string extension = ExtensionOf(path);
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension == ".mat";
}
