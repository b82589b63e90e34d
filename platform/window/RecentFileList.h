#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The most-recently-used file list, newest first, kept in a profile file
// (section "Recent File List", keys "File1".."FileN"). Every change is
// written at once.
class CRecentFileList {
 public:
  static constexpr size_t kDefaultSize = 4;

  // An empty profile path keeps the list in memory only.
  explicit CRecentFileList(std::string profilePath, size_t size = kDefaultSize,
                           std::string section = "Recent File List", std::string entryPrefix = "File");

  // Loads the list from the profile file (empty and repeated entries dropped).
  void ReadList();
  // Writes the list; false when the profile file cannot be written.
  bool WriteList() const;

  // Puts the path first; an entry already present moves up; the oldest
  // entry falls off a full list.
  void Add(const std::string& path);
  // Removes the entry at the index (newest is 0); nothing when out of range.
  void Remove(size_t index);

  size_t GetMaxSize() const { return m_size; }
  size_t GetCount() const { return m_entries.size(); }
  // The entry at the index, empty when out of range.
  std::string Get(size_t index) const;
  const std::vector<std::string>& Entries() const { return m_entries; }

 private:
  std::string m_profilePath;
  size_t m_size;
  std::string m_section;
  std::string m_entryPrefix;
  std::vector<std::string> m_entries;
};
