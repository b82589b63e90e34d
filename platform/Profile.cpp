#include "platform/Profile.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <unistd.h>

#include "platform/Paths.h"
#include "platform/StagedOutput.h"
#include "platform/TextLines.h"

namespace {

// Whole reads per file, for ProfileFileReads.
std::mutex g_readsMutex;
std::unordered_map<std::string, size_t> g_reads;

// The lines of a settings file. A file over the size limit is refused with
// an error; a missing file gives false and no error.
bool ReadProfileLines(const std::string& file, std::vector<std::string>& lines, std::string* error) {
  lines.clear();
  std::error_code code;
  const uintmax_t size = std::filesystem::file_size(file, code);
  if (!code && size > kMaxProfileFileBytes) {
    if (error) {
      *error = file + ": the settings file is too large (" + std::to_string(size) + " bytes, at most " +
               std::to_string(kMaxProfileFileBytes) + ")";
    }
    return false;
  }
  {
    std::lock_guard<std::mutex> lock(g_readsMutex);
    ++g_reads[file];
  }
  if (ReadTextLines(file, lines)) return true;
  if (error && !code) *error = file + ": the settings file cannot be read";
  return false;
}

std::string Trim(const std::string& text) {
  size_t b = text.find_first_not_of(" \t");
  if (b == std::string::npos) return std::string();
  size_t e = text.find_last_not_of(" \t");
  return text.substr(b, e - b + 1);
}

// "[name]" gives true and the name.
bool ParseSectionLine(const std::string& line, std::string& name) {
  std::string t = Trim(line);
  if (t.size() < 2 || t.front() != '[') return false;
  size_t close = t.find(']');
  if (close == std::string::npos) return false;
  name = Trim(t.substr(1, close - 1));
  return true;
}

// "key=value" gives true, the key and the raw value.
bool ParseKeyLine(const std::string& line, std::string& key, std::string& value) {
  size_t eq = line.find('=');
  if (eq == std::string::npos) return false;
  key = Trim(line.substr(0, eq));
  value = Trim(line.substr(eq + 1));
  return !key.empty();
}

std::string StripQuotes(const std::string& value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
    return value.substr(1, value.size() - 2);
  return value;
}

// Index range [first, last) of a section's body, or first == npos when absent.
struct SSectionSpan {
  size_t header = std::string::npos;
  size_t bodyEnd = 0;
};

SSectionSpan FindSection(const std::vector<std::string>& lines, const std::string& section) {
  SSectionSpan span;
  std::string name;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (!ParseSectionLine(lines[i], name)) continue;
    if (span.header != std::string::npos) {
      span.bodyEnd = i;
      return span;
    }
    if (EqualsNoCase(name, Trim(section))) span.header = i;
  }
  span.bodyEnd = lines.size();
  return span;
}

size_t FindKey(const std::vector<std::string>& lines, const SSectionSpan& span, const std::string& key) {
  std::string k, v;
  for (size_t i = span.header + 1; i < span.bodyEnd; ++i)
    if (ParseKeyLine(lines[i], k, v) && EqualsNoCase(k, Trim(key))) return i;
  return std::string::npos;
}

// Writes the lines to a fresh file beside the target and renames it over the
// target, so a failed write never leaves a half-written settings file; the
// file keeps its mode.
bool SaveLines(const std::vector<std::string>& lines, const std::string& file) {
  CStagedOutput staged;
  int fd = -1;
  if (staged.Begin(file, fd) != eCauseNone) return false;
  std::FILE* out = fdopen(fd, "wb");
  if (!out) {
    close(fd);
    return false;
  }
  bool ok = true;
  // Runs of blank lines are written as one, and none at the end, so padding
  // never grows or survives a write.
  size_t end = lines.size();
  while (end > 0 && Trim(lines[end - 1]).empty()) --end;
  bool blank = true;
  for (size_t i = 0; i < end; ++i) {
    const bool thisBlank = Trim(lines[i]).empty();
    if (thisBlank && blank) continue;
    blank = thisBlank;
    if (std::fputs(thisBlank ? "" : lines[i].c_str(), out) < 0 || std::fputc('\n', out) == EOF) ok = false;
  }
  if (std::fclose(out) != 0) ok = false;
  return ok && staged.Commit() == eCauseNone;
}

}  // namespace

std::string GetPrivateProfileString(const std::string& section, const std::string& key,
                                    const std::string& defaultValue, const std::string& file) {
  std::vector<std::string> lines;
  if (!ReadProfileLines(file, lines, nullptr)) return defaultValue;
  SSectionSpan span = FindSection(lines, section);
  if (span.header == std::string::npos) return defaultValue;
  size_t at = FindKey(lines, span, key);
  if (at == std::string::npos) return defaultValue;
  std::string k, v;
  ParseKeyLine(lines[at], k, v);
  return StripQuotes(v);
}

namespace {

int ProfileInt(const std::string& value, int defaultValue, const std::string& missing) {
  if (value == missing) return defaultValue;
  size_t i = 0;
  bool negative = false;
  if (i < value.size() && (value[i] == '-' || value[i] == '+')) negative = value[i++] == '-';
  long long n = 0;
  for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) {
    n = n * 10 + (value[i] - '0');
    if (n > static_cast<long long>(INT_MAX) + 1) n = static_cast<long long>(INT_MAX) + 1;
  }
  if (negative) n = -n;
  if (n > INT_MAX) n = INT_MAX;
  return static_cast<int>(n);
}

constexpr const char* kMissing = "\x01";

}  // namespace

int GetPrivateProfileInt(const std::string& section, const std::string& key, int defaultValue,
                         const std::string& file) {
  return ProfileInt(GetPrivateProfileString(section, key, kMissing, file), defaultValue, kMissing);
}

size_t ProfileFileReads(const std::string& file) {
  std::lock_guard<std::mutex> lock(g_readsMutex);
  auto found = g_reads.find(file);
  return found == g_reads.end() ? 0 : found->second;
}

namespace {

// key=value into the section of the lines, as WritePrivateProfileString does.
void PutEntry(std::vector<std::string>& lines, const std::string& section, const std::string& key,
              const std::string& value) {
  std::string entry = key + "=" + value;
  SSectionSpan span = FindSection(lines, section);
  if (span.header == std::string::npos) {
    lines.push_back("[" + section + "]");
    lines.push_back(entry);
    return;
  }
  size_t at = FindKey(lines, span, key);
  if (at != std::string::npos) {
    lines[at] = entry;
  } else {
    // After the section's last non-blank line.
    size_t insert = span.bodyEnd;
    while (insert > span.header + 1 && Trim(lines[insert - 1]).empty()) --insert;
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insert), entry);
  }
}

}  // namespace

bool WritePrivateProfileString(const std::string& section, const std::string& key,
                               const std::string& value, const std::string& file) {
  return WritePrivateProfileStrings({{section, key, value}}, file);
}

bool WritePrivateProfileStrings(const std::vector<SProfileEntry>& entries, const std::string& file) {
  std::vector<std::string> lines;
  std::string error;
  // A missing file starts empty; one too large to read is left as it is.
  if (!ReadProfileLines(file, lines, &error) && !error.empty()) return false;
  for (const SProfileEntry& e : entries) PutEntry(lines, e.section, e.key, e.value);
  return SaveLines(lines, file);
}

bool DeletePrivateProfileKey(const std::string& section, const std::string& key, const std::string& file) {
  std::vector<std::string> lines;
  std::string error;
  if (!ReadProfileLines(file, lines, &error)) return error.empty();
  SSectionSpan span = FindSection(lines, section);
  if (span.header == std::string::npos) return true;
  size_t at = FindKey(lines, span, key);
  if (at == std::string::npos) return true;
  lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(at));
  return SaveLines(lines, file);
}

bool DeletePrivateProfileSection(const std::string& section, const std::string& file) {
  std::vector<std::string> lines;
  std::string error;
  if (!ReadProfileLines(file, lines, &error)) return error.empty();
  SSectionSpan span = FindSection(lines, section);
  if (span.header == std::string::npos) return true;
  lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(span.header),
              lines.begin() + static_cast<std::ptrdiff_t>(span.bodyEnd));
  return SaveLines(lines, file);
}

std::vector<std::string> GetPrivateProfileSectionNames(const std::string& file) {
  std::vector<std::string> lines, names;
  ReadProfileLines(file, lines, nullptr);
  std::string name;
  for (const std::string& line : lines)
    if (ParseSectionLine(line, name)) names.push_back(name);
  return names;
}

std::vector<std::string> GetPrivateProfileKeys(const std::string& section, const std::string& file) {
  std::vector<std::string> lines, keys;
  if (!ReadProfileLines(file, lines, nullptr)) return keys;
  SSectionSpan span = FindSection(lines, section);
  if (span.header == std::string::npos) return keys;
  std::string k, v;
  for (size_t i = span.header + 1; i < span.bodyEnd; ++i)
    if (ParseKeyLine(lines[i], k, v)) keys.push_back(k);
  return keys;
}

bool CProfileSnapshot::Read(const std::string& file) {
  m_lines.clear();
  m_sections.clear();
  m_keys.clear();
  m_sError.clear();
  if (!ReadProfileLines(file, m_lines, &m_sError)) return false;
  std::string name, key, value;
  bool open = false;   // the lines belong to the first section of its name
  std::string prefix;  // lower-case section name and a separator
  for (size_t i = 0; i < m_lines.size(); ++i) {
    if (ParseSectionLine(m_lines[i], name)) {
      prefix = AsciiLower(name) + '\n';
      open = m_sections.insert(AsciiLower(name)).second;
      continue;
    }
    if (open && ParseKeyLine(m_lines[i], key, value)) m_keys.try_emplace(prefix + AsciiLower(key), i);
  }
  return true;
}

const std::string* CProfileSnapshot::Find(const std::string& section, const std::string& key) const {
  auto found = m_keys.find(AsciiLower(Trim(section)) + '\n' + AsciiLower(Trim(key)));
  return found == m_keys.end() ? nullptr : &m_lines[found->second];
}

bool CProfileSnapshot::HasSection(const std::string& section) const {
  return m_sections.count(AsciiLower(Trim(section))) != 0;
}

std::string CProfileSnapshot::GetString(const std::string& section, const std::string& key,
                                        const std::string& defaultValue) const {
  const std::string* line = Find(section, key);
  if (!line) return defaultValue;
  std::string k, v;
  ParseKeyLine(*line, k, v);
  return StripQuotes(v);
}

int CProfileSnapshot::GetInt(const std::string& section, const std::string& key, int defaultValue) const {
  return ProfileInt(GetString(section, key, kMissing), defaultValue, kMissing);
}

std::vector<std::string> CProfileSnapshot::GetKeys(const std::string& section) const {
  std::vector<std::string> keys;
  SSectionSpan span = FindSection(m_lines, section);
  if (span.header == std::string::npos) return keys;
  std::string k, v;
  for (size_t i = span.header + 1; i < span.bodyEnd; ++i)
    if (ParseKeyLine(m_lines[i], k, v)) keys.push_back(k);
  return keys;
}
