#pragma once

#include <string>
#include <unordered_map>
#include <vector>

// Private-profile (ini) files with the semantics the program relies on:
// sections and keys matched without case, values replaced in place, new keys
// appended to their section, file and section created on first write, the
// default returned when a key is absent, "\r\n" and "\n" both read.

std::string GetPrivateProfileString(const std::string& section, const std::string& key,
                                    const std::string& defaultValue, const std::string& file);

// Reads the value like the Windows call: optional sign and decimal digits,
// reading stops at the first other character; a value without digits is 0.
int GetPrivateProfileInt(const std::string& section, const std::string& key, int defaultValue,
                         const std::string& file);

// Writes key=value into the section. Returns false when the file cannot be written.
bool WritePrivateProfileString(const std::string& section, const std::string& key,
                               const std::string& value, const std::string& file);

// Writes many keys with one read and one write of the file, each as
// WritePrivateProfileString would, in order.
struct SProfileEntry {
  std::string section;
  std::string key;
  std::string value;
};
bool WritePrivateProfileStrings(const std::vector<SProfileEntry>& entries, const std::string& file);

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
  // False when the file cannot be read (every look-up then gives its default).
  bool Read(const std::string& file);
  std::string GetString(const std::string& section, const std::string& key, const std::string& defaultValue) const;

 private:
  struct SSpan {
    size_t header;   // line of "[name]"
    size_t bodyEnd;  // first line after the body
  };
  std::vector<std::string> m_lines;
  std::unordered_map<std::string, SSpan> m_sections;  // by lower-case name
};
