#pragma once

// Version of the program, shown in its About box and logs.
inline constexpr const char* kSorvaleVersion = "5.1.10";
inline constexpr const char* kSorvaleName = "Sorvale";
