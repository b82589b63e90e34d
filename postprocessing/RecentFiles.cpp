/*
 * Keeps a fixed number of path slots, and the list in use is the leading run of non-empty slots.
 * AddToFront shifts entries down to make room at slot 0 and moves an existing match up instead of
 * adding it twice. Remove closes the gap and empties the last slot. Read loads the count and the
 * "Recent File<n>" keys from an INI section, refusing a bad count with a message kept for
 * GetReadError; Write stores the capacity and every slot, empty ones included.
 */
#include "postprocessing/RecentFiles.h"

#include <new>

#include "platform/FormatText.h"
#include "platform/Paths.h"
#include "platform/Profile.h"
#include "postprocessing/IniValues.h"

bool CRecentFiles::SetCapacity(int n) {
  if (n < 0) return false;
  try {
    m_slots.assign(static_cast<size_t>(n), std::string());
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

int CRecentFiles::GetCount() const {
  int count = 0;
  while (count < GetCapacity() && !m_slots[static_cast<size_t>(count)].empty()) ++count;
  return count;
}

std::string CRecentFiles::GetAt(int i) const {
  return i >= 0 && i < GetCount() ? m_slots[static_cast<size_t>(i)] : std::string();
}

// Slot 0 is returned even when empty; only a list with no slots at all gives "" without reading
// one.
std::string CRecentFiles::GetFirst() const { return m_slots.empty() ? std::string() : m_slots[0]; }

int CRecentFiles::Find(const std::string& path) const {
  for (size_t i = 0; i < m_slots.size(); ++i)
    if (EqualsNoCase(m_slots[i], path)) return static_cast<int>(i);
  return -1;
}

int CRecentFiles::AddToFront(const std::string& path) {
  if (path.empty() || m_slots.empty()) return 0;
  const int found = Find(path);
  // Shifting stops at the match, so with {a, b, c} adding b gives {b, a, c}; a new d shifts from
  // the last slot, dropping c: {d, a, b}.
  const size_t last = found >= 0 ? static_cast<size_t>(found) : m_slots.size() - 1;
  for (size_t i = last; i > 0; --i) m_slots[i] = std::move(m_slots[i - 1]);
  m_slots[0] = path;
  return 1;
}

int CRecentFiles::Remove(const std::string& path) {
  const int found = Find(path);
  if (found < 0) return 0;
  // Later entries move up one slot, so the run of non-empty slots stays unbroken.
  for (size_t i = static_cast<size_t>(found); i + 1 < m_slots.size(); ++i) m_slots[i] = std::move(m_slots[i + 1]);
  m_slots.back().clear();
  return 1;
}

int CRecentFiles::Read(const std::string& iniPath, const std::string& section) {
  m_sReadError.clear();
  CProfileSnapshot file;
  // A file that fails to read with no error text counts as missing and reads as an empty list of
  // the default size.
  if (!file.Read(iniPath) && !file.Error().empty()) {
    m_sReadError = file.Error();
    return 0;
  }
  int32_t count = 10;
  // The sentinel tells an absent key from any stored value, so an absent count keeps the default
  // of 10.
  const std::string missing = "\x01";
  const std::string value = file.GetString(section, "Recent Files Count", missing);
  if (value != missing && (ReadIniWholeInt(value, count) != EIniNumber::eRead || count < 0 || count > kMaxRecentFiles)) {
    m_sReadError = FormatText(
        "The settings file %s is damaged: the value \"%s\" of \"Recent Files Count\" in section [%s] is no count "
        "of recent workspaces (0 to %d).",
        iniPath.c_str(), value.c_str(), section.c_str(), kMaxRecentFiles);
    return 0;
  }
  // SetCapacity empties every slot before the keys, numbered from 1, fill them; an absent key
  // leaves its slot empty.
  if (!SetCapacity(count)) return 0;
  for (int i = 1; i <= count; ++i)
    m_slots[static_cast<size_t>(i - 1)] = file.GetString(section, FormatText("Recent File%d", i), "");
  return 1;
}

int CRecentFiles::Write(const std::string& iniPath, const std::string& section) const {
  std::vector<SProfileEntry> out;
  // The capacity, not GetCount, is written, and every slot follows, so Read restores the same
  // number of slots.
  out.push_back({section, "Recent Files Count", FormatText("%d", GetCapacity())});
  for (size_t i = 0; i < m_slots.size(); ++i)
    out.push_back({section, FormatText("Recent File%d", static_cast<int>(i) + 1), m_slots[i]});
  return WritePrivateProfileStrings(out, iniPath) ? 1 : 0;
}
