// libFuzzer target: a settings file and many keys written into it in one
// go (WritePrivateProfileStrings, as every settings writer of the program
// does: batch options, MultiConverter.ini, merge.ini, workspaces,
// Sorvale.ini). Large inputs are the point: the write takes one pass over
// the file's lines whatever their number. Every key written reads back with
// its value, and the file is what writing the keys one after the other
// into its lines gives (checked where that slow way is quick enough).
//
// Input: the file's text, the part marker, then one key a line:
// section TAB key TAB value.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "platform/Paths.h"
#include "platform/Profile.h"
#include "platform/TextLines.h"

namespace {

std::string Trim(const std::string& text) {
  const size_t b = text.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  return text.substr(b, text.find_last_not_of(" \t") - b + 1);
}

bool SectionLine(const std::string& line, std::string& name) {
  const std::string t = Trim(line);
  if (t.size() < 2 || t.front() != '[') return false;
  const size_t close = t.find(']');
  if (close == std::string::npos) return false;
  name = Trim(t.substr(1, close - 1));
  return true;
}

bool KeyLine(const std::string& line, std::string& key) {
  const size_t eq = line.find('=');
  if (eq == std::string::npos) return false;
  key = Trim(line.substr(0, eq));
  return !key.empty();
}

// One key written the slow way: the section and the key looked for line by
// line, as a single write does.
void PutOne(std::vector<std::string>& lines, const SProfileEntry& e) {
  const std::string entry = e.key + "=" + e.value;
  size_t header = std::string::npos, end = lines.size();
  std::string name;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (!SectionLine(lines[i], name)) continue;
    if (header != std::string::npos) {
      end = i;
      break;
    }
    if (EqualsNoCase(name, Trim(e.section))) header = i;
  }
  if (header == std::string::npos) {
    lines.push_back("[" + e.section + "]");
    lines.push_back(entry);
    return;
  }
  std::string key;
  for (size_t i = header + 1; i < end; ++i) {
    if (KeyLine(lines[i], key) && EqualsNoCase(key, Trim(e.key))) {
      lines[i] = entry;
      return;
    }
  }
  size_t insert = end;
  while (insert > header + 1 && Trim(lines[insert - 1]).empty()) --insert;
  lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insert), entry);
}

// The lines as a write leaves them: runs of blank lines as one, none at the end.
std::vector<std::string> AsWritten(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  size_t end = lines.size();
  while (end > 0 && Trim(lines[end - 1]).empty()) --end;
  bool blank = true;
  for (size_t i = 0; i < end; ++i) {
    const bool thisBlank = Trim(lines[i]).empty();
    if (thisBlank && blank) continue;
    blank = thisBlank;
    out.push_back(thisBlank ? "" : lines[i]);
  }
  return out;
}

// A name or value that reads back as written: no line break, no blank at
// either end; a key without '=' and not starting with '['; a value not in
// quotes.
bool Plain(const SProfileEntry& e) {
  for (const std::string* text : {&e.section, &e.key, &e.value})
    if (text->find_first_of("\r\n") != std::string::npos || Trim(*text) != *text) return false;
  if (e.key.empty() || e.key.find('=') != std::string::npos || e.key.front() == '[' || e.key.front() == ';')
    return false;
  if (e.section.find(']') != std::string::npos) return false;
  const std::string& v = e.value;
  return !(v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<std::string> parts = fuzzing::SplitParts(data, size, 2);
  // Text files: NUL bytes end a line's text once written.
  if (parts[0].find('\0') != std::string::npos || parts[1].find('\0') != std::string::npos) return 0;
  const std::string path =
      fuzzing::WriteInputFile("settings.ini", reinterpret_cast<const uint8_t*>(parts[0].data()), parts[0].size());
  FUZZ_CHECK(!path.empty());
  std::vector<SProfileEntry> entries;
  size_t at = 0;
  const std::string& list = parts[1];
  while (at < list.size()) {
    size_t end = list.find('\n', at);
    if (end == std::string::npos) end = list.size();
    const std::string line = list.substr(at, end - at);
    at = end + 1;
    const size_t tab = line.find('\t'), tab2 = tab == std::string::npos ? tab : line.find('\t', tab + 1);
    if (tab2 == std::string::npos) continue;
    entries.push_back({line.substr(0, tab), line.substr(tab + 1, tab2 - tab - 1), line.substr(tab2 + 1)});
  }

  std::vector<std::string> before;
  const bool readable =
      parts[0].size() <= kMaxProfileFileBytes && ReadTextLines(path, before, ELineEnds::eNewlineOrReturn);
  if (!WritePrivateProfileStrings(entries, path)) {
    // Only a file the readers refuse, before or after, is left as it was.
    std::ifstream in(path, std::ios::binary);
    const std::string after{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    FUZZ_CHECK(after == parts[0]);
    return 0;
  }
  FUZZ_CHECK(readable);
  std::vector<std::string> written;
  FUZZ_CHECK(ReadTextLines(path, written, ELineEnds::eNewlineOrReturn));

  // Every key whose last write is plain reads back with its value (a key
  // is named without case and blanks at its ends). A key that holds '=' or
  // starts a section or comment, or a section name that holds ']', names
  // other keys once written: then none is checked.
  CProfileSnapshot snapshot;
  FUZZ_CHECK(snapshot.Read(path));
  std::map<std::pair<std::string, std::string>, const SProfileEntry*> last;
  bool crossing = false;
  for (const SProfileEntry& e : entries) {
    last[{AsciiLower(Trim(e.section)), AsciiLower(Trim(e.key))}] = &e;
    const std::string key = Trim(e.key);
    crossing = crossing || key.find('=') != std::string::npos || (!key.empty() && (key[0] == '[' || key[0] == ';')) ||
               e.section.find(']') != std::string::npos;
  }
  for (const auto& [name, e] : last)
    if (!crossing && Plain(*e)) FUZZ_CHECK(snapshot.GetString(e->section, e->key, "\x01") == e->value);

  // The same as writing the keys one after the other, where that is quick
  // (a carriage return at a value's end is a line end once written).
  const bool returns = std::any_of(entries.begin(), entries.end(),
                                   [](const SProfileEntry& e) { return e.value.find('\r') != std::string::npos; });
  if (!returns && entries.size() * (before.size() + entries.size()) <= 1000000) {
    for (const SProfileEntry& e : entries) PutOne(before, e);
    FUZZ_CHECK(AsWritten(before) == written);
  }
  return 0;
}
