#include "recording/TraceFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <mutex>

#include "platform/Clock.h"
#include "platform/ProgramFolder.h"
#include "platform/ShellServices.h"

namespace {

// The trace file, open for appending from the first line to the end of the
// process. Every process that has it open holds a shared lock on it, so a
// starting process empties it only when no other one is writing to it.
struct STraceFile {
  std::mutex lock;
  int fd = -1;
  std::string path;
  uint64_t written = 0;  // bytes written since the run (or reset) began
  bool truncated = false;
  // The switches (set by TraceReset at start) and the box guard, read without the lock.
  std::atomic<int> traceSwitch{1};
  std::atomic<int> timedTraceSwitch{0};
  std::atomic<int> boxShown{0};
};

// Never destroyed: lines may come from other objects' destructors at exit.
STraceFile& Trace() {
  static STraceFile* trace = new STraceFile;
  return *trace;
}

void CloseLocked(STraceFile& t) {
  if (t.fd >= 0) ::close(t.fd);
  t.fd = -1;
}

bool OpenLocked(STraceFile& t, const std::string& path) {
  CloseLocked(t);
  int fd;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  ::flock(fd, LOCK_SH);
  t.fd = fd;
  if (t.path != path) {
    t.path = path;
    t.written = 0;
    t.truncated = false;
  }
  return true;
}

// The open trace file of the current program folder, opened again when the
// folder changed or the file was removed.
bool EnsureOpenLocked(STraceFile& t) {
  const std::string path = TraceFilePath();
  if (t.fd >= 0 && t.path == path) {
    struct stat st;
    if (::fstat(t.fd, &st) == 0 && st.st_nlink > 0) return true;
  }
  return OpenLocked(t, path);
}

void WriteAllLocked(int fd, const char* text, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, text, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // tracing never fails an operation
    text += n;
    size -= static_cast<size_t>(n);
  }
}

// Tells the user once (not while such a box is already shown).
void ReportUnopenable() {
  std::atomic<int>& boxShown = Trace().boxShown;
  if (boxShown.exchange(1) == 0) {
    GetShell().Prompt("trace_sv.dat", "Can't to open file", EPromptKind::eInfo, eAnswerOk);
    boxShown = 0;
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
        WriteAllLocked(t.fd, kNote, sizeof kNote - 1);
        t.truncated = true;
        return;
      }
      WriteAllLocked(t.fd, line.data(), line.size());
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
    if (OpenLocked(t, TraceFilePath())) {
      // Emptied only when no other running process holds it (else this
      // run's lines are appended). A refused conversion may drop the shared
      // lock: it is taken again either way.
      if (::flock(t.fd, LOCK_EX | LOCK_NB) == 0) {
        [[maybe_unused]] const int emptied = ::ftruncate(t.fd, 0);
      }
      ::flock(t.fd, LOCK_SH);
      return;
    }
  }
  ReportUnopenable();
}

void SetTraceSwitch(int on) { Trace().traceSwitch = on; }
void SetTimedTraceSwitch(int on) { Trace().timedTraceSwitch = on; }
