// Entry of the window module: the program loads it only when a display is
// there, so runs without one never load the toolkit.

#include "app/wx/GuiStart.h"

#include <type_traits>

extern "C" __attribute__((visibility("default"))) int SorvaleRunWithDisplay(const SCommandLine& commandLine,
                                                                            char* programName) {
  return RunWithDisplay(commandLine, programName);
}
// The program calls it as a FRunWithDisplay.
static_assert(std::is_same_v<decltype(&SorvaleRunWithDisplay), FRunWithDisplay>);
