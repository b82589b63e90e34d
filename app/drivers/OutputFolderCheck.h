#pragma once

// The target folder of a run over several files, tested once before any
// file: a folder that takes no file (missing or read-only) would fail every
// output of every file.

#include <string>

class IDriverHost;

// True when files can be made in the folder; otherwise one message under
// the caption and one report line say why, and the run is not to start.
bool AcceptOutputFolder(IDriverHost& host, const std::string& folder, const std::string& caption);

// A run over several files that would meet another one (the menu batch
// closes every document; the converter opens its own): true when `other`
// is running, after one message under the caption saying why the run does
// not start.
bool RefuseWhileOtherRunRuns(IDriverHost& host, bool otherRuns, const std::string& caption, const std::string& why);
