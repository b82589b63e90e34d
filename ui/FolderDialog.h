#pragma once

#include <string>

#include "platform/window/Messages.h"

// Lets the user choose a folder through the shell services (the toolkit's
// folder chooser in the program; headless runs take no folder).
class CFolderDialog {
 public:
  CFolderDialog(WindowHandle owner, std::string title, std::string initialFolder)
      : m_sTitle(std::move(title)), m_sInitialFolder(std::move(initialFolder)), m_hOwner(owner) {}
  virtual ~CFolderDialog() = default;

  // Opens at the process's current directory.
  void UseCurrentDirectory();
  // IDOK (1) when a folder was chosen, else IDCANCEL (2); the previous
  // result is emptied first.
  int DoModal();
  std::string GetFolderPath() const { return m_sFolderPath; }

  // One choice: 1 and *result the folder when an existing folder was chosen;
  // 0 and *result empty when cancelled; 0 and *result unchanged when what
  // came back is not a folder.
  static int BrowseForFolder(std::string* result, const std::string& title, WindowHandle owner,
                             const std::string& initialFolder);

 private:
  std::string m_sTitle;
  std::string m_sFolderPath;
  std::string m_sInitialFolder;
  WindowHandle m_hOwner;
};
