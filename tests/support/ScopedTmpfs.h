#pragma once

#include <cstddef>
#include <string>

// A small tmpfs mounted on a fresh folder for the lifetime of the object, for
// tests of full and read-only file systems. Mounting needs root; without it
// (or where the system refuses) Mounted() is false and Problem() says why.
class CScopedTmpfs {
 public:
  CScopedTmpfs(size_t sizeBytes, bool readOnly);
  ~CScopedTmpfs();
  CScopedTmpfs(const CScopedTmpfs&) = delete;
  CScopedTmpfs& operator=(const CScopedTmpfs&) = delete;

  bool Mounted() const { return m_mounted; }
  const std::string& Problem() const { return m_problem; }
  const std::string& Path() const { return m_path; }

 private:
  std::string m_path;
  std::string m_problem;
  bool m_mounted = false;
};
