#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/FileCause.h"

// Private-profile (ini) files with the semantics the program relies on:
// sections and keys matched without case, values replaced in place, new keys
// appended to their section, file and section created on first write, the
// default returned when a key is absent, "\r\n", "\n" and a lone '\r' all read
// as line ends (so nothing read holds a line break, which writes refuse).
// A file larger than kMaxProfileFileBytes is not read (its keys give their
// defaults) and not written; runs of blank lines are written as one.

inline constexpr uintmax_t kMaxProfileFileBytes = 1u << 20;

std::string GetPrivateProfileString(const std::string& section, const std::string& key,
                                    const std::string& defaultValue, const std::string& file);

// Reads the value like the Windows call: optional sign and decimal digits,
// reading stops at the first other character; a value without digits is 0.
int GetPrivateProfileInt(const std::string& section, const std::string& key, int defaultValue,
                         const std::string& file);

// Writes key=value into the section. Returns false when the file cannot be
// written, or when the section, key or value holds a line break (it would
// read back as other lines: the file is left as it was).
bool WritePrivateProfileString(const std::string& section, const std::string& key,
                               const std::string& value, const std::string& file);

// Writes many keys with one read and one write of the file, each as
// WritePrivateProfileString would, in order; all or none of them. why, when
// given, says what kept them from the file. A file that took the keys and
// its name while its folder could not be synced counts as not written (why
// says so); folderFailure, when given, then gets why the folder could not be
// synced.
struct SProfileEntry {
  std::string section;
  std::string key;
  std::string value;
};
bool WritePrivateProfileStrings(const std::vector<SProfileEntry>& entries, const std::string& file,
                                std::string* why = nullptr, EFileCause* folderFailure = nullptr);

// Removes a key (true also when it was not there).
bool DeletePrivateProfileKey(const std::string& section, const std::string& key, const std::string& file);

// Removes a section with its keys.
bool DeletePrivateProfileSection(const std::string& section, const std::string& file);

// Names of the sections, in file order.
std::vector<std::string> GetPrivateProfileSectionNames(const std::string& file);

// Keys of a section, in file order.
std::vector<std::string> GetPrivateProfileKeys(const std::string& section, const std::string& file);

// A profile file read once, for many look-ups with the same matching as
// GetPrivateProfileString.
class CProfileSnapshot {
 public:
  // False when the file cannot be read (every look-up then gives its
  // default); Error() then says why, or is empty when the file is missing.
  bool Read(const std::string& file);
  const std::string& Error() const { return m_sError; }

  bool HasSection(const std::string& section) const;
  std::string GetString(const std::string& section, const std::string& key, const std::string& defaultValue) const;
  // Read like GetPrivateProfileInt.
  int GetInt(const std::string& section, const std::string& key, int defaultValue) const;
  // Keys of the section, in file order.
  std::vector<std::string> GetKeys(const std::string& section) const;
  // The line of the section that names the key but holds no '=' (a key whose
  // '=' was lost: "Channel ID 10001"), trimmed; "" when none does. Look-ups
  // pass over such lines, as they pass over every line without '='.
  std::string GetLineWithoutValue(const std::string& section, const std::string& key) const;

 private:
  // The line of the key in the first section of the name, or null.
  const std::string* Find(const std::string& section, const std::string& key) const;

  std::vector<std::string> m_lines;
  std::unordered_set<std::string> m_sections;      // lower-case names
  std::unordered_map<std::string, size_t> m_keys;  // "section\nkey" (lower case) to its first line
  // Lines without '=' (not blank), by lower-case section name.
  std::unordered_map<std::string, std::vector<size_t>> m_bareLines;
  std::string m_sError;
};
