/*
 * Proposes output names beside the recording and hands the choice to the shell's file and folder
 * pickers.
 */
#include "app/SorvaleDoc.h"
#include "platform/Paths.h"
#include "platform/ShellServices.h"
#include "ui/TargetFolderPicker.h"

std::optional<std::string> CSorvaleDoc::ChooseOutputFile(const char* title, const char* filter,
                                                         EOutputFormat format) const {
  std::string name = FileNameOfPath(WithoutExtension(m_sSourcePath));
  // The text matrix proposal swaps the name's first letter for 'm': "data" becomes "mata".
  if (format == EOutputFormat::eTxtMatrix && !name.empty()) name[0] = 'm';
  const std::string proposed = FolderOfPath(m_sSourcePath) + name + OutputFormat(format).extension;
  return GetShell().ChooseFileFrom(title, filter, true, m_sSourcePath.empty() ? std::string() : proposed);
}

std::optional<std::string> CSorvaleDoc::ChooseTargetFolder() const {
  std::string folder;
  // Any answer from Browse other than 1 counts as no folder chosen.
  if (CTargetFolderPicker(folder, 0).Browse("Select target folder", FolderOfPath(m_sSourcePath)) != 1)
    return std::nullopt;
  return folder;
}
