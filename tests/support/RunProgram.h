#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

struct SProgramRun {
  int exitCode = -1;  // -1 when the program did not exit normally
  bool timedOut = false;
  std::string out;
  std::string err;
  long peakKiB = 0;  // largest resident memory of the run
};

// Runs a program with the given arguments (no shell involved), standard input
// closed, and returns its exit code and output. env adds or replaces variables.
// The program runs without a display (DISPLAY and WAYLAND_DISPLAY unset)
// unless env names one (DisplayEnvironment()).
// With a timeout, a program still running after that many seconds is killed
// (exit code -1, timedOut set). whileRunning, when given, is called with the
// program's process id once it started, before the wait for its end.
SProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                       const std::map<std::string, std::string>& env = {}, int timeoutSeconds = 0,
                       const std::function<void(int pid)>& whileRunning = {});

// The caller's display, for a program that should open its windows.
std::map<std::string, std::string> DisplayEnvironment();

// The built sorvale program.
inline std::string SorvaleBinary() { return SORVALE_BINARY; }

// The tool that writes synthetic recordings.
inline std::string MakeRecordingBinary() { return MAKE_RECORDING_BINARY; }

// The library that, preloaded, makes reads of a file fail (see
// tests/preload/ReadFailure.cpp for its variables).
inline std::string ReadFailureLibrary() { return READ_FAILURE_LIBRARY; }

// The library that, preloaded, renames a file over a name right after the
// program first gives a file that name (see tests/preload/ReplaceAfterRename.cpp).
inline std::string ReplaceAfterRenameLibrary() { return REPLACE_AFTER_RENAME_LIBRARY; }

// The library that, preloaded, makes writes of a file fail (see
// tests/preload/WriteFailure.cpp for its variables).
inline std::string WriteFailureLibrary() { return WRITE_FAILURE_LIBRARY; }

// The library that, preloaded, records the program's syncs and renames and
// can make syncs fail (see tests/preload/SyncRecord.cpp).
inline std::string SyncRecordLibrary() { return SYNC_RECORD_LIBRARY; }

// The library that, preloaded, makes one counted rename or sync fail (see
// tests/preload/CallFailure.cpp).
inline std::string CallFailureLibrary() { return CALL_FAILURE_LIBRARY; }
