#pragma once

// The program's version: major.minor.build (revision 0), in place of the
// version resource a program file carries elsewhere.
inline constexpr int kProgramVersionMajor = 5;
inline constexpr int kProgramVersionMinor = 1;
inline constexpr int kProgramVersionBuild = 10;
inline constexpr int kProgramVersionRevision = 0;
inline constexpr const char* kProgramVersionText = "5.1.10";
