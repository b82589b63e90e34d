#pragma once

#include <string>
#include <vector>

class IShellServices;

// The map files a post-processing folder offers: the ".map" entries of its
// first list file (".lsm", names sorted), each looked for in the list's
// folder first; without a list file, the folder's own ".map" and ".mpx" files.
std::vector<std::string> FolderMapFiles(const std::string& folder);

// Post-processes a folder unattended with the most recent workspace of the
// program settings: the folder is the source, the workspace gives the
// target folder, outputs and channel settings. Messages go to the shell;
// returns 0 when every output was written, 1 otherwise.
int RunFolderPostProcessing(const std::string& folder, IShellServices& shell);
