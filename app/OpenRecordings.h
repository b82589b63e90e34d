#pragma once

// Every run started from the windows (a conversion from the menus, the menu
// batch, the converter, convert-all, the main frame's map to Plexon, the
// MATLAB import) leaves the recordings open in windows as they are: they are
// inputs of its register, which refuses an output that would replace one
// ("it is the same file as <recording>, which is open in a window").

#include <string>
#include <vector>

class CDocManager;
class COutputRegister;
class IDriverHost;

void AddOpenRecordings(COutputRegister& outputs, const CDocManager& documents);

// Whether a run of the main frame that names its one output itself may
// write target: not over a file it reads, nor over a recording open in a
// window. When it may not, a box captioned "Can't create file" and a report
// line name both, and nothing is written.
bool MayWriteFromWindows(IDriverHost& host, const std::vector<std::string>& reads, const std::string& target);
