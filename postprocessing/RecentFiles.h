#pragma once

#include <string>
#include <vector>

// The most recently used workspace files, most recent first, in a fixed
// number of slots. The list in use is the run of non-empty slots from slot 0.
class CRecentFiles {
 public:
  explicit CRecentFiles(int capacity = 10) { SetCapacity(capacity); }
  virtual ~CRecentFiles() = default;

  // Resizes to n slots, all empty.
  bool SetCapacity(int n);
  int GetCapacity() const { return static_cast<int>(m_slots.size()); }
  int GetCount() const;
  std::string GetAt(int i) const;
  std::string GetFirst() const;
  // First slot equal to the path ignoring letter case; -1 when none.
  int Find(const std::string& path) const;
  // 1 when the path went to slot 0; 0 for an empty path or no slots.
  int AddToFront(const std::string& path);
  int Remove(const std::string& path);

  // 1 when read; 0 for a count that is negative, not a whole number or too
  // large, or for a file that cannot be read (the list is then unchanged).
  int Read(const std::string& iniPath, const std::string& section);
  // Why the last Read refused its file or count, naming the file (and the
  // value); "" when it read (or the file is missing).
  const std::string& GetReadError() const { return m_sReadError; }
  // 1 when written, 0 when the file could not be written.
  int Write(const std::string& iniPath, const std::string& section) const;

 private:
  std::vector<std::string> m_slots;
  std::string m_sReadError;
};

// The largest list a settings file may ask for.
inline constexpr int kMaxRecentFiles = 1000;
