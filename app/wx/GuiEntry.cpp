// Entry of the window module: the program loads it only when a display is
// there, so runs without one never load the toolkit.

#include "app/CommandLine.h"
#include "app/wx/GuiStart.h"

extern "C" __attribute__((visibility("default"))) int SorvaleRunWithDisplay(int argc, char** argv) {
  return RunWithDisplay(ParseCommandLine(JoinArguments(argc, argv)), argc, argv);
}
