#pragma once

#include <cstdint>
#include <string>

// Dated trace files of the writer engine: ten kinds, each appended to its own
// file "<folder>YYYY_MM_DD_<name>" with the date of the day the file was
// opened. The table is shared by every engine and thread and guarded by a
// mutex; tracing never fails an operation.

constexpr int kTraceKinds = 10;
constexpr int kLogTrace = 0;
constexpr int kDetectionTrace = 1;
constexpr int kOverflowTrace = 2;
constexpr int kErrorTrace = 3;
constexpr uint32_t kMaxTraceLines = 5000000;
constexpr int64_t kTraceRollOverBytes = 100LL * 1048576;
// The trace folder holds at most this many characters, its final '/' included.
constexpr size_t kMaxTraceFolder = 259;

// Appends "%d %s" (tick count, text) to the kind's file; kinds outside 0..9
// are ignored. The text brings its own line break.
void WriteTrace(int kind, const std::string& text);
void WriteTraceF(int kind, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Sets the trace folder (a '/' is appended when missing), creates it, and
// redirects every kind to it, closing their open files. An empty folder means
// the program's own trace folder (<program folder>/traces/). A folder longer
// than kMaxTraceFolder is refused (false) and nothing changes; a folder that
// cannot be created changes the trace folder but leaves the kinds as they are.
bool SetTraceFolder(const std::string& folder);
// The trace folder with its final '/'.
std::string GetTraceFolder();
void CloseTraceFiles();
// The kind's folder and name without the date; "" for kinds outside 0..9.
std::string GetTraceFileName(int kind);
// Closes the entry's file and empties its name and folder.
void ClearTraceEntry(int kind);
