/*
 * Two checks a run over several files makes before its first file: the output folder must accept
 * files, and no other such run may be going. Each refusal shows one message box under the caller's
 * caption.
 */
#include "app/drivers/OutputFolderCheck.h"

#include <filesystem>

#include "app/drivers/DriverHost.h"
#include "platform/FileChecks.h"
#include "platform/window/Window.h"

bool AcceptOutputFolder(IDriverHost& host, const std::string& folder, const std::string& caption) {
  if (IsFolderWritable(folder)) return true;
  std::error_code ec;
  // A path that is not a folder, or that cannot be examined, is reported as missing; the error
  // code keeps is_directory from throwing.
  const std::string why = std::filesystem::is_directory(folder, ec) ? "cannot be written" : "does not exist";
  host.ReportFrameLine("(" + folder + ")The output folder " + why);
  host.Window().MessageBox(
      "The output folder " + folder + " " + why + ".\nNothing was converted: choose another folder.", caption,
      EPromptKind::eError, eAnswerOk);
  return false;
}

bool RefuseWhileOtherRunRuns(IDriverHost& host, bool otherRuns, const std::string& caption, const std::string& why) {
  if (!otherRuns) return false;
  host.Window().MessageBox(caption + " does not start: " + why + ".\nStart it again when that has finished.", caption,
                           EPromptKind::eWarning, eAnswerOk);
  return true;
}
