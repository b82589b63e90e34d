/*
 * Asks the shell services for a folder and keeps the answer only when it names an existing
 * directory; DoModal empties the last result and maps BrowseForFolder's 1 or 0 to IDOK or
 * IDCANCEL.
 */
#include "ui/FolderDialog.h"

#include <filesystem>
#include <system_error>

#include "platform/ShellServices.h"
#include "ui/Dialog.h"

void CFolderDialog::UseCurrentDirectory() {
  std::error_code error;
  std::filesystem::path current = std::filesystem::current_path(error);
  // If the current directory cannot be read, the initial folder stays as constructed.
  if (!error) m_sInitialFolder = current.string();
}

int CFolderDialog::DoModal() {
  m_sFolderPath.clear();
  return BrowseForFolder(&m_sFolderPath, m_sTitle, m_hOwner, m_sInitialFolder) == 1 ? IDOK : IDCANCEL;
}

int CFolderDialog::BrowseForFolder(std::string* result, const std::string& title, WindowHandle,
                                   const std::string& initialFolder) {
  std::optional<std::string> chosen = GetShell().ChooseFolderFrom(title, initialFolder);
  if (!chosen) {
    result->clear();
    return 0;
  }
  std::error_code error;
  // An empty answer or a non-directory returns 0 without touching *result; through DoModal it was
  // already emptied.
  if (chosen->empty() || !std::filesystem::is_directory(*chosen, error)) return 0;
  *result = *chosen;
  return 1;
}
