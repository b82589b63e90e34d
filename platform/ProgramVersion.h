#pragma once

// The program's version: major.minor.build (revision 0), in place of the
// version resource a program file carries elsewhere.
inline constexpr int kProgramVersionMajor = 5;
inline constexpr int kProgramVersionMinor = 1;
inline constexpr int kProgramVersionBuild = 10;
inline constexpr int kProgramVersionRevision = 0;
inline constexpr const char* kProgramVersionText = "5.1.10";

// The program's name and version as shown in its About box, prompts and logs.
inline constexpr const char* kSorvaleName = "Sorvale";
inline constexpr const char* kSorvaleVersion = kProgramVersionText;
