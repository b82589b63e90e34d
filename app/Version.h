#pragma once

// Version of the program, shown in its About box and logs.
#include "platform/ProgramVersion.h"

inline constexpr const char* kSorvaleVersion = kProgramVersionText;
inline constexpr const char* kSorvaleName = "Sorvale";
