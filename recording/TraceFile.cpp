#include "recording/TraceFile.h"

#include <atomic>
#include <cstdio>

#include "platform/Clock.h"
#include "platform/ProgramFolder.h"
#include "platform/ShellServices.h"

namespace {

std::atomic<int> g_traceSwitch{1};
std::atomic<int> g_timedTraceSwitch{0};
std::atomic<int> g_boxShown{0};

// Opens the trace file; on failure tells the user once (not while such a box
// is already shown) and gives null.
std::FILE* OpenTrace(const char* mode) {
  std::FILE* file = std::fopen(TraceFilePath().c_str(), mode);
  if (!file && g_boxShown.exchange(1) == 0) {
    GetShell().Prompt("trace_sv.dat", "Can't to open file", EPromptKind::eInfo, eAnswerOk);
    g_boxShown = 0;
  }
  return file;
}

}  // namespace

std::string TraceFilePath() { return ProgramFilePath("trace_sv.dat"); }

void TraceWrite(const std::string& message, float v1, float v2, float v3) {
  std::FILE* file = OpenTrace("a");
  if (!file) return;
  std::fputs(message.c_str(), file);
  for (float v : {v1, v2, v3})
    if (v != kTraceNoValue) std::fprintf(file, "\t%.1f,", static_cast<double>(v));
  std::fputs("\n", file);
  std::fclose(file);
}

void TraceWriteTimed(const std::string& message) {
  if (g_timedTraceSwitch != 1) return;
  std::FILE* file = OpenTrace("a");
  if (!file) return;
  SLocalTime t = GetClock().LocalNow();
  std::fputs(message.c_str(), file);
  std::fprintf(file, "\t\t%d:%d:%d\n", t.hour, t.minute, t.second);
  std::fclose(file);
}

void TraceDump(const int16_t* values, int count) {
  if (g_traceSwitch != 1) return;
  std::FILE* file = OpenTrace("a");
  if (!file) return;
  std::fprintf(file, "0-%d  : ", count);
  for (int i = 0; i < count; ++i) std::fprintf(file, "%6d ", values ? values[i] : i);
  SLocalTime t = GetClock().LocalNow();
  std::fprintf(file, "\t\t\t%d:%d", t.minute, t.second);
  std::fputs("\n", file);
  std::fclose(file);
}

void TraceReset() {
  g_traceSwitch = 1;
  g_timedTraceSwitch = 0;
  if (std::FILE* file = OpenTrace("w")) std::fclose(file);
}

void SetTraceSwitch(int on) { g_traceSwitch = on; }
void SetTimedTraceSwitch(int on) { g_timedTraceSwitch = on; }
