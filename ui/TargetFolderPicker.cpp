/*
 * Runs a folder chooser that starts at a given folder when possible and makes the chosen folder
 * current. ChooseWritableFolder repeats it until a folder passes the write test or the user
 * declines to choose again.
 */
#include "ui/TargetFolderPicker.h"

#include <filesystem>
#include <system_error>

#include "platform/FileChecks.h"
#include "platform/ShellServices.h"
#include "ui/Dialog.h"
#include "ui/FolderDialog.h"

int CTargetFolderPicker::Browse(const char* title, const std::string& startFolder) {
  CFolderDialog dialog(m_hOwner, title ? title : "Select target folder", startFolder);
  std::error_code error;
  // The error_code overload keeps a bad start path from throwing; a missing or non-folder start
  // falls back to the current directory.
  if (startFolder.empty() || !std::filesystem::is_directory(startFolder, error)) dialog.UseCurrentDirectory();
  if (dialog.DoModal() != IDOK) return 2;
  m_sFolder = dialog.GetFolderPath();
  // A failure to change the current directory only fills error and still yields 1.
  std::filesystem::current_path(m_sFolder, error);
  return 1;
}

SWritableFolderChoice ChooseWritableFolder(WindowHandle owner, const char* title) {
  SWritableFolderChoice choice;
  for (;;) {
    std::string folder;
    // Cancelling returns chosen false; refused stays true if an earlier choice failed the write
    // test.
    if (CTargetFolderPicker(folder, owner).Browse(title) != 1) return choice;
    if (IsFolderWritable(folder)) {
      choice.chosen = true;
      choice.folder = folder;
      return choice;
    }
    choice.refused = true;
    // The question defaults to No, and anything but Yes ends the loop.
    if (GetShell().Prompt(folder, kReadOnlyDeviceQuestion, EPromptKind::eYesNo, eAnswerNo) != eAnswerYes)
      return choice;
  }
}
