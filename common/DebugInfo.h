#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>

// Receives every formatted log line while it is set.
class CLogMirror {
 public:
  virtual ~CLogMirror() = default;
  virtual void OnLogLine(const char* line) = 0;
};

// A per-object debug log with eight named trace categories. Disabled until
// SetEnabled(1); nothing in the program enables it.
class CDebugInfo {
 public:
  static constexpr int kCategoryCount = 8;
  static constexpr size_t kCategoryNameSize = 128;
  static constexpr uint32_t kMaxLines = 5000000;
  static constexpr int64_t kRollOverBytes = 10 * 1048576;

  CDebugInfo();
  virtual ~CDebugInfo();
  CDebugInfo(const CDebugInfo&) = delete;
  CDebugInfo& operator=(const CDebugInfo&) = delete;

  void SetLogName(const std::string& className, const std::string& objectName);
  void SetFileName(const std::string& name) { m_sFileName = name; }
  std::string GetFileName() const { return m_sFileName; }
  std::string GetClassName() const { return m_sClassName; }
  std::string GetObjectName() const { return m_sObjectName; }

  void SetCategoryName(int category, const std::string& name);
  std::string GetCategoryName(int category) const;
  void EnableCategory(int category, int flag);
  bool IsCategoryEnabled(int category) const;

  void SetEnabled(int flag);
  bool IsEnabled() const { return m_bEnabled; }
  bool IsOpen() const { return m_pFile != nullptr; }
  int Open();
  void Close();

  int Trace(int line, const char* sourceFile, int category, const char* format, ...)
      __attribute__((format(printf, 5, 6)));
  int Error(int line, const char* sourceFile, const char* format, ...) __attribute__((format(printf, 4, 5)));
  int Warning(int line, const char* sourceFile, const char* format, ...) __attribute__((format(printf, 4, 5)));

  // Formats and writes one line of the given kind (no tests of the switches).
  void WriteFormatted(const char* kind, int line, const char* sourceFile, const char* format, va_list args);
  void WriteLine(const char* text);

  static int GetDebugInfoCount();
  static CDebugInfo* GetDebugInfoAt(int index);

 private:
  struct SCategory {
    char name[kCategoryNameSize] = {};
    int32_t enabled = 0;
  };

  std::string m_sFileName;
  std::FILE* m_pFile = nullptr;
  bool m_bEnabled = false;
  uint32_t m_uLineCount = 0;
  SCategory m_Categories[kCategoryCount];
  std::string m_sClassName;
  std::string m_sObjectName;
};

// The program-wide "LogFile.txt" (switched on and off in common/LogFileSession.h).
int LogFileError(int line, const char* sourceFile, const char* format, ...) __attribute__((format(printf, 3, 4)));
int LogFileWarning(int line, const char* sourceFile, const char* format, ...) __attribute__((format(printf, 3, 4)));
int LogFileTrace(int line, const char* sourceFile, const char* format, ...) __attribute__((format(printf, 3, 4)));
CDebugInfo& GetLogFile();

void SetLogMirror(CLogMirror* mirror);
void ClearLogMirror();

// Folder prefix of every log file ("" or ending in '/').
std::string GetLogFolder();
void SetLogFolder(const std::string& prefix);
