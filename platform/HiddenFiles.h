#pragma once

// The hidden files outputs are written under (".<name>.writing-XXXXXX"
// beside the name they take when whole), and the clean-up of those a killed
// run left: a writer holds its file locked (flock) for as long as it lives,
// so a file nobody holds is one nobody will finish.

#include <set>
#include <string>

// The descriptor that keeps a hidden file being written ours: the file is
// locked (flock) while it is open, and no clean-up of its folder removes a
// locked file (RemoveAbandonedHiddenFiles). Closed when let go.
class CHiddenFileHold {
 public:
  CHiddenFileHold() = default;
  explicit CHiddenFileHold(int fd) : m_fd(fd) {}
  ~CHiddenFileHold() { Release(); }
  CHiddenFileHold(CHiddenFileHold&& other) noexcept;
  CHiddenFileHold& operator=(CHiddenFileHold&& other) noexcept;
  CHiddenFileHold(const CHiddenFileHold&) = delete;
  CHiddenFileHold& operator=(const CHiddenFileHold&) = delete;

  // A second descriptor of the file open on fd (one that MakeHiddenFileBeside
  // gave), holding it after fd is closed. A process keeps at most a quarter
  // of its descriptors for this: beyond, the hold is empty and the file is
  // held only while fd is open.
  static CHiddenFileHold CopyOf(int fd);
  void Release();

 private:
  int m_fd = -1;
  bool m_bCounted = false;  // a copy, counted against the process's share
};

// Makes a new empty file "<folder>/.<name>.writing-XXXXXX" beside finalPath,
// the hidden form of every file being written; its descriptor (open for
// reading and writing, holding the file: see CHiddenFileHold) and path, or
// -1 with errno set and an empty path.
int MakeHiddenFileBeside(const std::string& finalPath, std::string& path);

// The name is that of a file being written (".<name>.writing-XXXXXX").
bool IsHiddenOutputName(const std::string& name);

// Removes from folder the files being written that no running program holds
// (this program's own stay, held or not): those a run killed while writing
// left. Names in spared stay. Run under the folder's naming lock (SetNaming.h
// does), after the journals there were put back, since they name files
// being written.
void RemoveAbandonedHiddenFiles(const std::string& folder, const std::set<std::string>& spared);

// This program writes the file at path (writing true) or is done with it:
// no clean-up it runs removes its files being written, held or not.
void NoteFileBeingWritten(const std::string& path, bool writing);
