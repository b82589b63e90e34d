#pragma once

#include <string>

#include "platform/FileCause.h"

// An output file written under a unique temporary name in its target folder
// and given its final name only when whole. Commit renames it over the final
// name in one step; Abandon (or destruction before Commit) removes it. A
// reader, or another run writing the same name, sees the previous file or the
// whole new one, never a torn one; a failed or abandoned output leaves
// nothing under the final name.
class CStagedOutput {
 public:
  CStagedOutput() = default;
  ~CStagedOutput() { Abandon(); }
  CStagedOutput(const CStagedOutput&) = delete;
  CStagedOutput& operator=(const CStagedOutput&) = delete;
  CStagedOutput(CStagedOutput&& other) noexcept;
  CStagedOutput& operator=(CStagedOutput&& other) noexcept;

  // Makes the temporary file beside finalPath (abandoning one made before)
  // and gives its descriptor, open for reading and writing, which the caller
  // owns and closes before Commit. An existing final file keeps its mode; a
  // new one gets the mode the umask gives. A device or pipe under the final
  // name is opened and written directly; a folder is refused.
  EFileCause Begin(const std::string& finalPath, int& fd);
  // The temporary file without a descriptor, for writers that open it by name.
  EFileCause Begin(const std::string& finalPath);

  bool IsPending() const { return m_bDirect || !m_sTempPath.empty(); }
  const std::string& TempPath() const { return m_sTempPath; }
  const std::string& FinalPath() const { return m_sFinalPath; }

  // Renames the temporary file to the final name; on failure it is removed.
  EFileCause Commit();
  // Removes the temporary file; nothing under the final name changes.
  void Abandon();

 private:
  std::string m_sFinalPath;
  std::string m_sTempPath;
  bool m_bDirect = false;  // a device written in place
};

// Makes a new empty file "<folder>/.<name>.XXXXXX" beside finalPath, the
// hidden form of every file being written; its descriptor (open for reading
// and writing) and path, or -1 with errno set and an empty path.
int MakeHiddenFileBeside(const std::string& finalPath, std::string& path);

// Writes text to path through a staged output: the file is whole or, on a
// failure (its cause returned), left as it was.
EFileCause WriteWholeTextFile(const std::string& path, const std::string& text);
