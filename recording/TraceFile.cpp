#include "recording/TraceFile.h"

#include <atomic>
#include <cstdio>
#include <mutex>

#include "platform/Clock.h"
#include "platform/ProgramFolder.h"
#include "platform/SharedLogFile.h"

namespace {

// The trace file, open for appending from the first line to the end of the
// process; a starting process empties it only when no other one is writing
// to it (CSharedLogFile).
struct STraceFile {
  std::mutex lock;
  CSharedLogFile file;
  std::string path;
  uint64_t written = 0;  // bytes written since the run (or reset) began
  bool truncated = false;
  // The switches (set by TraceReset at start) and the box guard, read without the lock.
  std::atomic<int> traceSwitch{1};
  std::atomic<int> timedTraceSwitch{0};
  std::atomic<int> boxShown{0};
  // Where the notice that the file cannot be opened goes (SetTraceNotice).
  std::mutex noticeLock;
  FShowUserMessage notice;
};

// Never destroyed: lines may come from other objects' destructors at exit.
STraceFile& Trace() {
  static STraceFile* trace = new STraceFile;
  return *trace;
}

// The open trace file of the current program folder, opened again when the
// folder changed or the file was removed; another file has its own size bound.
bool EnsureOpenLocked(STraceFile& t) {
  const std::string path = TraceFilePath();
  if (!t.file.Open(path)) return false;
  if (t.path != path) {
    t.path = path;
    t.written = 0;
    t.truncated = false;
  }
  return true;
}

// Tells the user once (not while such a box is already shown).
void ReportUnopenable() {
  STraceFile& t = Trace();
  if (t.boxShown.exchange(1) == 0) {
    FShowUserMessage notice;
    {
      std::lock_guard<std::mutex> guard(t.noticeLock);
      notice = t.notice;
    }
    if (notice) notice({"trace_sv.dat", "Can't to open file", EPromptKind::eInfo});
    t.boxShown = 0;
  }
}

// Appends one whole line (one write, so lines of several processes never mix).
void AppendLine(const std::string& line) {
  STraceFile& t = Trace();
  {
    std::lock_guard<std::mutex> guard(t.lock);
    if (EnsureOpenLocked(t)) {
      if (t.truncated) return;
      if (t.written + line.size() > kTraceRunLimitBytes) {
        static const char kNote[] = "trace truncated\n";
        t.file.Append(kNote, sizeof kNote - 1);
        t.truncated = true;
        return;
      }
      t.file.Append(line);
      t.written += line.size();
      return;
    }
  }
  ReportUnopenable();
}

void AppendFormatted(std::string& line, const char* format, int value) {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  line += text;
}

}  // namespace

std::string TraceFilePath() { return ProgramFilePath("trace_sv.dat"); }

void TraceWrite(const std::string& message, float v1, float v2, float v3) {
  std::string line = message;
  for (float v : {v1, v2, v3}) {
    if (v == kTraceNoValue) continue;
    char text[64];
    std::snprintf(text, sizeof text, "\t%.1f,", static_cast<double>(v));
    line += text;
  }
  line += '\n';
  AppendLine(line);
}

void TraceWriteTimed(const std::string& message) {
  if (Trace().timedTraceSwitch != 1) return;
  SLocalTime t = GetClock().LocalNow();
  char text[64];
  std::snprintf(text, sizeof text, "\t\t%d:%d:%d\n", t.hour, t.minute, t.second);
  AppendLine(message + text);
}

void TraceDump(const int16_t* values, int count) {
  if (Trace().traceSwitch != 1) return;
  std::string line;
  AppendFormatted(line, "0-%d  : ", count);
  for (int i = 0; i < count; ++i) AppendFormatted(line, "%6d ", values ? values[i] : i);
  SLocalTime t = GetClock().LocalNow();
  char text[32];
  std::snprintf(text, sizeof text, "\t\t\t%d:%d\n", t.minute, t.second);
  AppendLine(line + text);
}

void TraceReset() {
  STraceFile& t = Trace();
  t.traceSwitch = 1;
  t.timedTraceSwitch = 0;
  {
    std::lock_guard<std::mutex> guard(t.lock);
    t.path.clear();  // a new run: its own size bound
    t.file.Close();
    if (EnsureOpenLocked(t)) {
      // Emptied only when no other running process holds it (else this
      // run's lines are appended).
      t.file.StartAnew();
      return;
    }
  }
  ReportUnopenable();
}

void SetTraceNotice(FShowUserMessage show) {
  STraceFile& t = Trace();
  std::lock_guard<std::mutex> guard(t.noticeLock);
  t.notice = std::move(show);
}

void SetTraceSwitch(int on) { Trace().traceSwitch = on; }
void SetTimedTraceSwitch(int on) { Trace().timedTraceSwitch = on; }
