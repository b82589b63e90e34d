#pragma once

// The file chooser of workspace files ("Ini Files (*.ini)").

#include <optional>
#include <string>

// An existing workspace file ("Open Workspace"); nullopt when cancelled.
std::optional<std::string> ChooseWorkspaceToOpen();
// A file to save the workspace in ("Save Workspace As"), proposing the
// workspace's current file (empty: none yet, the chooser's own start); a
// name without an extension gets ".ini". nullopt when cancelled.
std::optional<std::string> ChooseWorkspaceToSave(const std::string& current);
