#pragma once

#include <string>

// Removes a folder with everything in it; links inside are removed, never
// followed. Non-zero on success, 0 when the folder is missing or any part
// could not be removed (what was removed before stays removed).
int DeleteDirectoryTree(const char* path);
bool IsDotOrDotDot(const char* name);
// True when the path exists, or, for a wildcard pattern ('*', '?'), when any file matches it.
bool PathExists(const std::string& path);
// True when the file opens for reading and writing.
bool IsFileWritable(const std::string& path);

// The program's executable, its folder (ending with '/') and its file name.
std::string GetModulePath();
std::string GetModuleFolder();
std::string GetModuleFileTitle();

// Text of a program-launch error code; "Unknown Error." for codes without one.
const char* GetShellExecuteErrorText(int code);
// Warning box captioned "Code %d": the code's text, a new line and the
// caller's text. Returns the answer.
int ShowShellExecuteError(int code, const char* text);
