#pragma once

#include "app/CommandLine.h"

// The library file of the window module, next to the program.
inline constexpr char kWindowModuleName[] = "libsorvale_window.so";
// Its entry: int SorvaleRunWithDisplay(int argc, char** argv).
inline constexpr char kWindowModuleEntry[] = "SorvaleRunWithDisplay";

// Runs the program with its windows: the main frame, and the file of the
// command line opened in a window. The exit status.
int RunWithDisplay(const SCommandLine& commandLine, int argc, char** argv);
