/*
 * Keeps the recent-file list in memory, newest first, and mirrors it to keys prefix+1 to
 * prefix+size of one profile section, key 1 being the newest. Add and Remove rewrite every key at
 * once. An empty profile path makes reading and writing do nothing.
 */
#include "platform/window/RecentFileList.h"

#include <algorithm>

#include "platform/Profile.h"

CRecentFileList::CRecentFileList(std::string profilePath, size_t size, std::string section, std::string entryPrefix)
    : m_profilePath(std::move(profilePath)),
      m_size(std::max<size_t>(size, 1)),
      m_section(std::move(section)),
      m_entryPrefix(std::move(entryPrefix)) {}

void CRecentFileList::ReadList() {
  m_entries.clear();
  if (m_profilePath.empty()) return;
  for (size_t i = 0; i < m_size; ++i) {
    std::string path =
        GetPrivateProfileString(m_section, m_entryPrefix + std::to_string(i + 1), std::string(), m_profilePath);
    // A missing File2 does not stop the reading: File3 is still read and moves up to index 1.
    if (path.empty() || std::find(m_entries.begin(), m_entries.end(), path) != m_entries.end()) continue;
    m_entries.push_back(std::move(path));
  }
}

bool CRecentFileList::WriteList() const {
  if (m_profilePath.empty()) return true;
  bool ok = true;
  for (size_t i = 0; i < m_size; ++i) {
    std::string key = m_entryPrefix + std::to_string(i + 1);
    if (i < m_entries.size()) {
      // The write comes before && ok so it is still made after an earlier failure.
      ok = WritePrivateProfileString(m_section, key, m_entries[i], m_profilePath) && ok;
    } else {
      // Keys past the count are deleted, so a shorter list leaves no stale entries behind.
      ok = DeletePrivateProfileKey(m_section, key, m_profilePath) && ok;
    }
  }
  return ok;
}

void CRecentFileList::Add(const std::string& path) {
  if (path.empty()) return;
  auto it = std::find(m_entries.begin(), m_entries.end(), path);
  if (it != m_entries.end()) m_entries.erase(it);
  // Example with size 4 and a,b,c,d: Add(c) gives c,a,b,d; then Add(e) gives e,c,a,b.
  m_entries.insert(m_entries.begin(), path);
  if (m_entries.size() > m_size) m_entries.resize(m_size);
  WriteList();
}

void CRecentFileList::Remove(size_t index) {
  if (index >= m_entries.size()) return;
  m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(index));
  WriteList();
}

std::string CRecentFileList::Get(size_t index) const {
  return index < m_entries.size() ? m_entries[index] : std::string();
}
