#pragma once

#include <cstdint>
#include <string>

#include "platform/UserMessage.h"

// The reader's plain diagnostic file "trace_sv.dat" in the program folder.
// It stays open for appending; each line is one write, so the lines of
// several threads or processes never mix. Messages are written literally.
// A run writes at most kTraceRunLimitBytes, then the line "trace truncated".

constexpr float kTraceNoValue = -999.0f;
constexpr uint64_t kTraceRunLimitBytes = uint64_t{4} << 20;

std::string TraceFilePath();

// The message, then "\t%.1f," for each value other than -999, then "\n".
void TraceWrite(const std::string& message, float v1 = kTraceNoValue, float v2 = kTraceNoValue,
                float v3 = kTraceNoValue);

// Only while the timed-trace switch is on: the message and "\t\t%d:%d:%d\n".
void TraceWriteTimed(const std::string& message);

// Only while the trace switch is on: "0-%d  : ", the values as "%6d ", the
// minute and second.
void TraceDump(const int16_t* values, int count);

// Starts a run: resets the switches (trace on, timed trace off) and the size
// bound, and empties the trace file unless another running process has it
// open. Called once when the program starts.
void TraceReset();

// Where the notice goes that the file cannot be opened ("Can't to open file"
// under "trace_sv.dat", at each line lost): the program sets it when it
// starts; without one nobody is told.
void SetTraceNotice(FShowUserMessage show);

void SetTraceSwitch(int on);
void SetTimedTraceSwitch(int on);
