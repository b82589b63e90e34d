/*
 * Wraps the shell's file chooser for workspace files with an INI filter; when saving, ".ini" is
 * added to a name that has no extension.
 */
#include "postprocessing/WorkspaceChooser.h"

#include "platform/Paths.h"
#include "platform/ShellServices.h"

namespace {
const char kFilter[] = "Ini Files (*.ini)|*.ini|All Files (*.*)|*.*||";
}

std::optional<std::string> ChooseWorkspaceToOpen() { return GetShell().ChooseFile("Open Workspace", kFilter, false); }

std::optional<std::string> ChooseWorkspaceToSave(const std::string& current) {
  std::optional<std::string> path = GetShell().ChooseFileFrom("Save Workspace As", kFilter, true, current);
  // For example, "run1" becomes "run1.ini", while "run1.txt" is kept as chosen.
  if (path && ExtensionOf(*path).empty()) *path += ".ini";
  return path;
}
