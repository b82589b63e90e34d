#include "common/DebugInfo.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <vector>

#include "platform/Clock.h"
#include "platform/Paths.h"

namespace {

struct SLogState {
  std::mutex lock;
  std::vector<CDebugInfo*> live;
  std::string folder;
  CLogMirror* mirror = nullptr;
};

// Never destroyed: logs that are program-wide objects themselves leave the
// registry in their destructors at exit, in any order.
SLogState& State() {
  static SLogState* state = new SLogState;
  return *state;
}

// The application named in the header line of a log file.
constexpr char kApplicationName[] = "Sorvale";

const char* const kDayNames[7] = {"Sun ", "Mon ", "Tue ", "Wed ", "Thr ", "Fri ", "Sat "};

std::string HeaderLine() {
  SLocalTime t = GetClock().LocalNow();
  char buf[256];
  std::snprintf(buf, sizeof buf, "%s %.2d/%.2d/%.2d    %.2d:%.2d:%.2d", kDayNames[t.weekday % 7], t.day,
                t.month, t.year - 1900, t.hour, t.minute, t.second);
  return std::string(buf) + " " + kApplicationName + " \n";
}

int64_t FileSize(const std::string& path) {
  std::error_code ec;
  auto size = std::filesystem::file_size(path, ec);
  return ec ? 0 : static_cast<int64_t>(size);
}

}  // namespace

CDebugInfo::CDebugInfo() {
  SLogState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  if (std::find(s.live.begin(), s.live.end(), this) == s.live.end()) s.live.push_back(this);
}

CDebugInfo::~CDebugInfo() {
  {
    SLogState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    auto it = std::find(s.live.begin(), s.live.end(), this);
    if (it != s.live.end()) s.live.erase(it);
  }
  Close();
}

void CDebugInfo::SetLogName(const std::string& className, const std::string& objectName) {
  m_sClassName = className;
  m_sObjectName = objectName;
  m_sFileName = className + "_" + objectName + ".txt";
}

void CDebugInfo::SetCategoryName(int category, const std::string& name) {
  if (category < 0 || category >= kCategoryCount) return;
  size_t n = std::min<size_t>(name.size(), 120);
  std::memcpy(m_Categories[category].name, name.data(), n);
  m_Categories[category].name[n] = '\0';
}

std::string CDebugInfo::GetCategoryName(int category) const {
  if (category < 0 || category >= kCategoryCount) return std::string();
  return m_Categories[category].name;
}

void CDebugInfo::EnableCategory(int category, int flag) {
  if (category >= 0 && category < kCategoryCount) m_Categories[category].enabled = flag;
}

bool CDebugInfo::IsCategoryEnabled(int category) const {
  return category >= 0 && category < kCategoryCount && m_Categories[category].enabled != 0;
}

void CDebugInfo::SetEnabled(int flag) {
  m_bEnabled = flag != 0;
  if (m_bEnabled && !m_pFile) Open();
}

int CDebugInfo::Open() {
  if (m_pFile) return 1;
  if (m_sFileName.empty()) return 0;
  std::string path = GetLogFolder() + m_sFileName;

  if (std::FILE* probe = std::fopen(path.c_str(), "a+")) {
    std::fclose(probe);
    if (FileSize(path) / 1048576 >= 10) {
      std::string previous = path + "~";
      std::remove(previous.c_str());
      std::rename(path.c_str(), previous.c_str());
      if (std::FILE* fresh = std::fopen(path.c_str(), "w")) std::fclose(fresh);
    }
    if (std::FILE* head = std::fopen(path.c_str(), "a")) {
      std::fputs("\n", head);
      std::fputs(HeaderLine().c_str(), head);
      std::fclose(head);
    }
  }
  m_pFile = std::fopen(path.c_str(), "a");
  m_uLineCount = 0;
  return m_pFile ? 1 : 0;
}

void CDebugInfo::Close() {
  if (m_pFile) std::fclose(m_pFile);
  m_pFile = nullptr;
}

void CDebugInfo::WriteFormatted(const char* kind, int line, const char* sourceFile, const char* format,
                                va_list args) {
  char text[1024];
  int prefix = std::snprintf(text, sizeof text, "%8s ", kind);
  if (prefix < 0) return;
  std::vsnprintf(text + prefix, sizeof text - static_cast<size_t>(prefix), format ? format : "", args);
  size_t len = std::strlen(text);
  if (len > 0 && text[len - 1] == '\n') text[--len] = '\0';

  SLocalTime t = GetClock().LocalNow();
  char clock[16];
  std::snprintf(clock, sizeof clock, "%02d:%02d:%02d", t.hour, t.minute, t.second);
  std::string bare = FileNameOfPath(sourceFile ? sourceFile : "");
  char tail[256];
  std::snprintf(tail, sizeof tail, "\t %9s File<%20s> Line<%4d> \n", clock, bare.c_str(), line);

  std::string full = std::string(text) + tail;
  CLogMirror* mirror;
  {
    std::lock_guard<std::mutex> guard(State().lock);
    mirror = State().mirror;
  }
  if (mirror) mirror->OnLogLine(full.c_str());
  WriteLine(full.c_str());
}

void CDebugInfo::WriteLine(const char* text) {
  if (!m_pFile || m_uLineCount >= kMaxLines) return;
  ++m_uLineCount;
  std::fputs(text, m_pFile);
  std::fflush(m_pFile);
}

int CDebugInfo::Trace(int line, const char* sourceFile, int category, const char* format, ...) {
  if (!m_bEnabled || !IsCategoryEnabled(category)) return 0;
  va_list args;
  va_start(args, format);
  WriteFormatted("Trace", line, sourceFile, format, args);
  va_end(args);
  return 0;
}

int CDebugInfo::Error(int line, const char* sourceFile, const char* format, ...) {
  if (!m_bEnabled) return 0;
  va_list args;
  va_start(args, format);
  WriteFormatted("Error", line, sourceFile, format, args);
  va_end(args);
  return 0;
}

int CDebugInfo::Warning(int line, const char* sourceFile, const char* format, ...) {
  if (!m_bEnabled) return 0;
  va_list args;
  va_start(args, format);
  WriteFormatted("Warning", line, sourceFile, format, args);
  va_end(args);
  return 0;
}

int CDebugInfo::GetDebugInfoCount() {
  std::lock_guard<std::mutex> guard(State().lock);
  return static_cast<int>(State().live.size());
}

CDebugInfo* CDebugInfo::GetDebugInfoAt(int index) {
  std::lock_guard<std::mutex> guard(State().lock);
  if (index < 0 || static_cast<size_t>(index) >= State().live.size()) return nullptr;
  return State().live[static_cast<size_t>(index)];
}

CDebugInfo& GetLogFile() {
  static CDebugInfo logFile;
  return logFile;
}

std::string GetLogFolder() {
  std::lock_guard<std::mutex> guard(State().lock);
  return State().folder;
}

void SetLogFolder(const std::string& prefix) {
  std::lock_guard<std::mutex> guard(State().lock);
  State().folder = prefix;
}

#define SORVALE_LOGFILE_LINE(kind)                         \
  CDebugInfo& log = GetLogFile();                          \
  if (!log.IsEnabled()) return 0;                          \
  va_list args;                                            \
  va_start(args, format);                                  \
  log.WriteFormatted(kind, line, sourceFile, format, args); \
  va_end(args);                                            \
  return 0;

int LogFileError(int line, const char* sourceFile, const char* format, ...) { SORVALE_LOGFILE_LINE("Error") }
int LogFileWarning(int line, const char* sourceFile, const char* format, ...) { SORVALE_LOGFILE_LINE("Warning") }
int LogFileTrace(int line, const char* sourceFile, const char* format, ...) { SORVALE_LOGFILE_LINE("Trace") }

void SetLogMirror(CLogMirror* mirror) {
  std::lock_guard<std::mutex> guard(State().lock);
  State().mirror = mirror;
}

void ClearLogMirror() { SetLogMirror(nullptr); }
