#include "platform/Profile.h"

#include <unistd.h>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/FileCause.h"
#include "platform/Paths.h"
#include "platform/StagedOutput.h"
#include "platform/TextLines.h"

namespace {

// The lines of a settings file; a lone '\r' ends a line too. A file over the
// size limit is refused with an error; a missing file gives false and no
// error.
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
  if (ReadTextLines(file, lines, ELineEnds::eNewlineOrReturn)) return true;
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
// file keeps its mode. A file its readers would refuse as too large is not
// written.
bool SaveLines(const std::vector<std::string>& lines, const std::string& file, std::string* why = nullptr,
               EFileCause* folderFailure = nullptr) {
  // Runs of blank lines are written as one, and none at the end, so padding
  // never grows or survives a write.
  size_t end = lines.size();
  while (end > 0 && Trim(lines[end - 1]).empty()) --end;
  std::string text;
  bool blank = true;
  for (size_t i = 0; i < end; ++i) {
    const bool thisBlank = Trim(lines[i]).empty();
    if (thisBlank && blank) continue;
    blank = thisBlank;
    if (!thisBlank) text += lines[i];
    text += '\n';
    if (text.size() > kMaxProfileFileBytes) {
      if (why)
        *why = "the settings would take more than the " + std::to_string(kMaxProfileFileBytes) +
               " bytes a settings file may hold";
      return false;
    }
  }
  const EFileCause cause = WriteWholeTextFile(file, text, folderFailure);
  if (cause != eCauseNone && why) *why = GetFileExceptionText(cause);
  return cause == eCauseNone;
}

// What in an entry a settings file cannot keep: a line break would make
// other lines of it (a section, keys) when read back.
std::string UnwritableEntry(const SProfileEntry& e) {
  auto broken = [](const std::string& text) { return text.find_first_of("\r\n") != std::string::npos; };
  if (broken(e.section)) return "the section name \"" + e.section + "\" holds a line break";
  if (broken(e.key)) return "the key \"" + e.key + "\" of [" + e.section + "] holds a line break";
  if (broken(e.value)) return "the value of " + e.key + " in [" + e.section + "] holds a line break";
  return "";
}

}  // namespace

std::string GetPrivateProfileString(const std::string& section, const std::string& key, const std::string& defaultValue,
                                    const std::string& file) {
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

// The lines of a settings file indexed once by section and key, so that
// many writes take one pass over the file: each finds its section and key
// as PutEntry would, without scanning the lines.
class CIndexedLines {
 public:
  explicit CIndexedLines(std::vector<std::string> lines) { Index(std::move(lines)); }

  void Put(const std::string& section, const std::string& key, const std::string& value) {
    std::string entry = key + "=" + value;
    std::string name;
    if (ParseSectionLine(entry, name)) {
      // A line that reads as a section header splits its section: done on
      // the plain lines, then indexed again.
      std::vector<std::string> lines = Take();
      PutEntry(lines, section, key, value);
      Index(std::move(lines));
      return;
    }
    size_t id;
    auto found = m_sectionByName.find(AsciiLower(Trim(section)));
    if (found == m_sectionByName.end()) {
      id = m_sections.size();
      m_sections.push_back({kNew, {}, "[" + section + "]"});
      if (ParseSectionLine(m_sections.back().header, name)) m_sectionByName.try_emplace(AsciiLower(name), id);
    } else {
      id = found->second;
      // The entry reads back as the key it replaces: a key holding '=' is
      // matched by its whole name, which no line's key holds.
      auto line = m_keyLines.find(KeyOf(id, AsciiLower(Trim(key))));
      if (line != m_keyLines.end()) {
        m_lines[line->second] = std::move(entry);
        return;
      }
    }
    // Appended lines come after every line of the file, and in order.
    const size_t at = m_lines.size();
    m_lines.push_back(std::move(entry));
    m_sections[id].appended.push_back(at);
    std::string k, v;
    if (ParseKeyLine(m_lines[at], k, v)) m_keyLines.try_emplace(KeyOf(id, AsciiLower(k)), at);
  }

  // The lines in file order, appended ones in their places.
  std::vector<std::string> Take() {
    std::vector<size_t> sectionAt(m_fileLines + 1, kNew);
    for (size_t id = 0; id < m_sections.size(); ++id)
      if (m_sections[id].insertAt != kNew) sectionAt[m_sections[id].insertAt] = id;
    std::vector<std::string> lines;
    lines.reserve(m_lines.size() + m_sections.size());
    auto appended = [&](const SSection& section) {
      for (size_t at : section.appended) lines.push_back(std::move(m_lines[at]));
    };
    for (size_t i = 0; i <= m_fileLines; ++i) {
      if (sectionAt[i] != kNew) appended(m_sections[sectionAt[i]]);
      if (i < m_fileLines) lines.push_back(std::move(m_lines[i]));
    }
    for (const SSection& section : m_sections) {
      if (section.insertAt != kNew) continue;
      lines.push_back(section.header);
      appended(section);
    }
    m_lines.clear();
    m_sections.clear();
    m_sectionByName.clear();
    m_keyLines.clear();
    m_fileLines = 0;
    return lines;
  }

 private:
  static constexpr size_t kNew = std::string::npos;

  struct SSection {
    size_t insertAt;               // line before which appended keys go; kNew for a section added here
    std::vector<size_t> appended;  // lines added to the section, in order
    std::string header;            // of a section added here
  };

  static std::string KeyOf(size_t section, const std::string& lowerKey) {
    return std::to_string(section) + '\n' + lowerKey;
  }

  // Only the first section of a name is written to, as PutEntry finds it.
  void Index(std::vector<std::string> lines) {
    m_lines = std::move(lines);
    m_fileLines = m_lines.size();
    m_keyLines.reserve(m_fileLines);
    std::string name, key, value;
    size_t open = kNew;  // the section the lines belong to, when it is the first of its name
    size_t header = 0;
    auto close = [&](size_t end) {
      if (open == kNew) return;
      size_t insert = end;
      while (insert > header + 1 && Trim(m_lines[insert - 1]).empty()) --insert;
      m_sections[open].insertAt = insert;
    };
    for (size_t i = 0; i < m_fileLines; ++i) {
      if (ParseSectionLine(m_lines[i], name)) {
        close(i);
        open = kNew;
        header = i;
        if (m_sectionByName.try_emplace(AsciiLower(name), m_sections.size()).second) {
          open = m_sections.size();
          m_sections.push_back({kNew, {}, {}});
        }
        continue;
      }
      if (open != kNew && ParseKeyLine(m_lines[i], key, value)) m_keyLines.try_emplace(KeyOf(open, AsciiLower(key)), i);
    }
    close(m_fileLines);
  }

  std::vector<std::string> m_lines;  // the file's lines, then the appended ones
  size_t m_fileLines = 0;
  std::vector<SSection> m_sections;
  std::unordered_map<std::string, size_t> m_sectionByName;  // lower-case name to section
  std::unordered_map<std::string, size_t> m_keyLines;       // section and lower-case key to its first line
};

}  // namespace

bool WritePrivateProfileString(const std::string& section, const std::string& key, const std::string& value,
                               const std::string& file) {
  return WritePrivateProfileStrings({{section, key, value}}, file);
}

bool WritePrivateProfileStrings(const std::vector<SProfileEntry>& entries, const std::string& file, std::string* why,
                                EFileCause* folderFailure) {
  for (const SProfileEntry& e : entries) {
    if (const std::string problem = UnwritableEntry(e); !problem.empty()) {
      if (why) *why = problem;
      return false;
    }
  }
  std::vector<std::string> lines;
  std::string error;
  // A missing file starts empty; one too large to read is left as it is.
  if (!ReadProfileLines(file, lines, &error) && !error.empty()) {
    if (why) *why = error.compare(0, file.size() + 2, file + ": ") == 0 ? error.substr(file.size() + 2) : error;
    return false;
  }
  CIndexedLines indexed(std::move(lines));
  for (const SProfileEntry& e : entries) indexed.Put(e.section, e.key, e.value);
  return SaveLines(indexed.Take(), file, why, folderFailure);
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
  m_bareLines.clear();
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
    if (!open) continue;
    if (ParseKeyLine(m_lines[i], key, value))
      m_keys.try_emplace(prefix + AsciiLower(key), i);
    else if (m_lines[i].find('=') == std::string::npos && !Trim(m_lines[i]).empty())
      m_bareLines[prefix].push_back(i);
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

std::string CProfileSnapshot::GetLineWithoutValue(const std::string& section, const std::string& key) const {
  auto found = m_bareLines.find(AsciiLower(Trim(section)) + '\n');
  if (found == m_bareLines.end()) return std::string();
  const std::string name = AsciiLower(Trim(key));
  for (size_t at : found->second) {
    const std::string line = Trim(m_lines[at]);
    // The key's name, then the end of the line or what is not part of a name.
    if (name.empty() || line.size() < name.size() || AsciiLower(line.substr(0, name.size())) != name) continue;
    const unsigned char next = line.size() > name.size() ? line[name.size()] : ' ';
    if (!std::isalnum(next) && next != '_') return line;
  }
  return std::string();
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
