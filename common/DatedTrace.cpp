#include "common/DatedTrace.h"

#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "common/TickCount.h"
#include "platform/Clock.h"
#include "platform/FormatText.h"
#include "platform/ProgramFolder.h"

namespace {

const char* const kDefaultNames[kTraceKinds] = {
    "log_trace.txt",  "det_trace.txt",      "over_trace.txt", "err_trace.txt", "err_stat_getdata.txt",
    "received_trace.txt", "time_trace.txt", "",               "",              ""};

struct STraceEntry {
  std::FILE* stream = nullptr;
  std::string name;
  std::string folder;  // "" = the current trace folder
  uint32_t lines = 0;
};

struct STraceTable {
  ~STraceTable() {
    for (STraceEntry& entry : entries)
      if (entry.stream) std::fclose(entry.stream);
  }
  std::mutex lock;
  STraceEntry entries[kTraceKinds];
  std::string folder;  // "" = the program's trace folder
};

STraceTable& Table() {
  static STraceTable table;
  return table;
}

bool ValidKind(int kind) { return kind >= 0 && kind < kTraceKinds; }

void CloseEntry(STraceEntry& entry) {
  if (entry.stream) std::fclose(entry.stream);
  entry.stream = nullptr;
}

// Caller holds the lock.
std::string ResolvedFolder(const STraceTable& table, const STraceEntry& entry) {
  if (!entry.folder.empty()) return entry.folder;
  if (!table.folder.empty()) return table.folder;
  return TraceFolder();
}

// A trace file of 100 MiB or more is moved to the same name with the
// extension "bak" before it is appended to again.
void RollOver(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::exists(path, ec)) {
    std::FILE* created = std::fopen(path.c_str(), "ab");
    if (!created) return;
    std::fclose(created);
  }
  const auto size = fs::file_size(path, ec);
  if (ec || size / 1048576 < static_cast<uint64_t>(kTraceRollOverBytes / 1048576)) return;
  fs::path backup(path);
  backup.replace_extension("bak");
  fs::remove(backup, ec);
  fs::rename(path, backup, ec);
}

bool OpenEntry(STraceTable& table, int kind) {
  STraceEntry& entry = table.entries[kind];
  if (entry.name.empty()) entry.name = kDefaultNames[kind];
  SLocalTime date = GetClock().LocalNow();
  char dated[600];
  std::snprintf(dated, sizeof dated, "%04d_%02d_%02d_%s", date.year, date.month, date.day, entry.name.c_str());
  const std::string path = ResolvedFolder(table, entry) + dated;
  RollOver(path);
  entry.stream = std::fopen(path.c_str(), "a");
  entry.lines = 0;
  return entry.stream != nullptr;
}

}  // namespace

void WriteTrace(int kind, const std::string& text) {
  if (!ValidKind(kind)) return;
  STraceTable& table = Table();
  std::lock_guard<std::mutex> guard(table.lock);
  STraceEntry& entry = table.entries[kind];
  if (!entry.stream && !OpenEntry(table, kind)) return;
  if (entry.lines >= kMaxTraceLines) return;
  ++entry.lines;
  std::fprintf(entry.stream, "%d %s", static_cast<int32_t>(GetTickCount32()), text.c_str());
}

void WriteTraceF(int kind, const char* format, ...) {
  if (!ValidKind(kind)) return;
  va_list args;
  va_start(args, format);
  const std::string text = FormatTextV(format, args);
  va_end(args);
  WriteTrace(kind, text);
}

bool SetTraceFolder(const std::string& folder) {
  std::string normalized = folder;
  if (!normalized.empty() && normalized.back() != '/') normalized += '/';
  if (normalized.size() > kMaxTraceFolder) return false;
  STraceTable& table = Table();
  std::lock_guard<std::mutex> guard(table.lock);
  table.folder = normalized;
  if (!normalized.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(normalized, ec);
    if (!std::filesystem::is_directory(normalized, ec)) return true;
  }
  for (STraceEntry& entry : table.entries) {
    CloseEntry(entry);
    entry.folder = normalized;
  }
  return true;
}

std::string GetTraceFolder() {
  STraceTable& table = Table();
  std::lock_guard<std::mutex> guard(table.lock);
  return table.folder.empty() ? TraceFolder() : table.folder;
}

void CloseTraceFiles() {
  STraceTable& table = Table();
  std::lock_guard<std::mutex> guard(table.lock);
  for (STraceEntry& entry : table.entries) CloseEntry(entry);
}

std::string GetTraceFileName(int kind) {
  if (!ValidKind(kind)) return std::string();
  STraceTable& table = Table();
  std::lock_guard<std::mutex> guard(table.lock);
  const STraceEntry& entry = table.entries[kind];
  return ResolvedFolder(table, entry) + (entry.name.empty() ? kDefaultNames[kind] : entry.name);
}

void ClearTraceEntry(int kind) {
  if (!ValidKind(kind)) return;
  STraceTable& table = Table();
  std::lock_guard<std::mutex> guard(table.lock);
  STraceEntry& entry = table.entries[kind];
  CloseEntry(entry);
  entry.name.clear();
  entry.folder.clear();
  entry.lines = 0;
}
