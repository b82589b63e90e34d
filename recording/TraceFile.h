#pragma once

#include <cstdint>
#include <string>

// The reader's plain diagnostic file "trace_sv.dat" in the program folder.
// Every call opens, appends and closes it; messages are written literally.

constexpr float kTraceNoValue = -999.0f;

std::string TraceFilePath();

// The message, then "\t%.1f," for each value other than -999, then "\n".
void TraceWrite(const std::string& message, float v1 = kTraceNoValue, float v2 = kTraceNoValue,
                float v3 = kTraceNoValue);

// Only while the timed-trace switch is on: the message and "\t\t%d:%d:%d\n".
void TraceWriteTimed(const std::string& message);

// Only while the trace switch is on: "0-%d  : ", the values as "%6d ", the
// minute and second.
void TraceDump(const int16_t* values, int count);

// Empties the trace file and resets the switches (trace on, timed trace off).
// Called once when the program starts.
void TraceReset();

void SetTraceSwitch(int on);
void SetTimedTraceSwitch(int on);
