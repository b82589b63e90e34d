#include "platform/Profile.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "platform/Paths.h"
#include "platform/TextLines.h"

namespace {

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
// target, so a failed write never leaves a half-written settings file.
bool SaveLines(const std::vector<std::string>& lines, const std::string& file) {
  std::string tmpl = file + ".XXXXXX";
  int fd = mkstemp(tmpl.data());
  if (fd < 0) return false;
  std::FILE* out = fdopen(fd, "wb");
  if (!out) {
    close(fd);
    unlink(tmpl.c_str());
    return false;
  }
  bool ok = true;
  for (const std::string& line : lines)
    if (std::fputs(line.c_str(), out) < 0 || std::fputc('\n', out) == EOF) ok = false;
  if (std::fclose(out) != 0) ok = false;
  if (ok && std::rename(tmpl.c_str(), file.c_str()) != 0) ok = false;
  if (!ok) unlink(tmpl.c_str());
  return ok;
}

}  // namespace

std::string GetPrivateProfileString(const std::string& section, const std::string& key,
                                    const std::string& defaultValue, const std::string& file) {
  std::vector<std::string> lines;
  if (!ReadTextLines(file, lines)) return defaultValue;
  SSectionSpan span = FindSection(lines, section);
  if (span.header == std::string::npos) return defaultValue;
  size_t at = FindKey(lines, span, key);
  if (at == std::string::npos) return defaultValue;
  std::string k, v;
  ParseKeyLine(lines[at], k, v);
  return StripQuotes(v);
}

int GetPrivateProfileInt(const std::string& section, const std::string& key, int defaultValue,
                         const std::string& file) {
  const std::string missing = "\x01";
  std::string value = GetPrivateProfileString(section, key, missing, file);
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
  ReadTextLines(file, lines);  // a missing file starts empty
  for (const SProfileEntry& e : entries) PutEntry(lines, e.section, e.key, e.value);
  return SaveLines(lines, file);
}

bool DeletePrivateProfileKey(const std::string& section, const std::string& key, const std::string& file) {
  std::vector<std::string> lines;
  if (!ReadTextLines(file, lines)) return true;
  SSectionSpan span = FindSection(lines, section);
  if (span.header == std::string::npos) return true;
  size_t at = FindKey(lines, span, key);
  if (at == std::string::npos) return true;
  lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(at));
  return SaveLines(lines, file);
}

bool DeletePrivateProfileSection(const std::string& section, const std::string& file) {
  std::vector<std::string> lines;
  if (!ReadTextLines(file, lines)) return true;
  SSectionSpan span = FindSection(lines, section);
  if (span.header == std::string::npos) return true;
  lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(span.header),
              lines.begin() + static_cast<std::ptrdiff_t>(span.bodyEnd));
  return SaveLines(lines, file);
}

std::vector<std::string> GetPrivateProfileSectionNames(const std::string& file) {
  std::vector<std::string> lines, names;
  ReadTextLines(file, lines);
  std::string name;
  for (const std::string& line : lines)
    if (ParseSectionLine(line, name)) names.push_back(name);
  return names;
}

std::vector<std::string> GetPrivateProfileKeys(const std::string& section, const std::string& file) {
  std::vector<std::string> lines, keys;
  if (!ReadTextLines(file, lines)) return keys;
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
  if (!ReadTextLines(file, m_lines)) return false;
  std::string name;
  SSpan* open = nullptr;
  for (size_t i = 0; i < m_lines.size(); ++i) {
    if (!ParseSectionLine(m_lines[i], name)) continue;
    if (open) open->bodyEnd = i;
    // The first section of a name is the one the profile functions use.
    auto [at, added] = m_sections.try_emplace(AsciiLower(name), SSpan{i, m_lines.size()});
    open = added ? &at->second : nullptr;
  }
  return true;
}

std::string CProfileSnapshot::GetString(const std::string& section, const std::string& key,
                                        const std::string& defaultValue) const {
  auto found = m_sections.find(AsciiLower(Trim(section)));
  if (found == m_sections.end()) return defaultValue;
  SSectionSpan span;
  span.header = found->second.header;
  span.bodyEnd = found->second.bodyEnd;
  const size_t at = FindKey(m_lines, span, key);
  if (at == std::string::npos) return defaultValue;
  std::string k, v;
  ParseKeyLine(m_lines[at], k, v);
  return StripQuotes(v);
}
