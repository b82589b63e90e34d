#pragma once

#include <cstddef>
#include <optional>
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
  // Mounts it again read-only or writable, keeping its files; false when refused.
  bool SetReadOnly(bool readOnly);
  const std::string& Problem() const { return m_problem; }
  const std::string& Path() const { return m_path; }

 private:
  std::string m_path;
  std::string m_problem;
  std::string m_options;
  bool m_mounted = false;
};

// A folder no file can be created in, for the lifetime of the object: the
// folder made read-only, or for root (who writes anywhere) a read-only tmpfs.
// Ready() is false, with Problem() saying why, where neither can be had.
class CUnwritableFolder {
 public:
  explicit CUnwritableFolder(const std::string& folder);
  ~CUnwritableFolder();
  CUnwritableFolder(const CUnwritableFolder&) = delete;
  CUnwritableFolder& operator=(const CUnwritableFolder&) = delete;

  bool Ready() const { return m_problem.empty(); }
  const std::string& Problem() const { return m_problem; }
  const std::string& Path() const { return m_path; }
  // The error number creating a file there gives (EROFS or EACCES).
  int CreateError() const;

 private:
  std::string m_path;
  std::string m_problem;
  std::optional<CScopedTmpfs> m_readOnly;
};
