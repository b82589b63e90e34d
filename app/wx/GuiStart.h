#pragma once

#include "app/CommandLine.h"

// The library file of the window module, next to the program.
inline constexpr char kWindowModuleName[] = "libsorvale_window.so";
// Its entry, a FRunWithDisplay. The module runs on the program's own code
// and program-wide objects, set up by the program before it loads the module.
inline constexpr char kWindowModuleEntry[] = "SorvaleRunWithDisplay";
using FRunWithDisplay = int (*)(const SCommandLine& commandLine, char* programName);

// Runs the program with its windows: the main frame, and the file of the
// command line opened in a window. The exit status.
int RunWithDisplay(const SCommandLine& commandLine, char* programName);
