#pragma once

#include <string>
#include <vector>

class IShellServices;

// Post-processes a folder unattended with the most recent workspace of the
// program settings: the folder is the source, the workspace gives the
// target folder, outputs and channel settings. Messages go to the shell;
// returns 0 when every output was written, 1 otherwise.
int RunFolderPostProcessing(const std::string& folder, IShellServices& shell);
