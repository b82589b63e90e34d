#include "postprocessing/WorkspaceChooser.h"

#include "platform/Paths.h"
#include "platform/ShellServices.h"

namespace {
const char kFilter[] = "Ini Files (*.ini)|*.ini|All Files (*.*)|*.*||";
}

std::optional<std::string> ChooseWorkspaceToOpen() { return GetShell().ChooseFile("Open Workspace", kFilter, false); }

std::optional<std::string> ChooseWorkspaceToSave() {
  std::optional<std::string> path = GetShell().ChooseFile("Save Workspace As", kFilter, true);
  if (path && ExtensionOf(*path).empty()) *path += ".ini";
  return path;
}
