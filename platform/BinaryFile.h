#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/BackgroundSync.h"
#include "platform/FileCause.h"
#include "platform/StagedOutput.h"

// A file with 64-bit offsets. Every operation returns eCauseNone on success or
// the cause of the failure; nothing throws.
//
// A created file is an output: it is written under a temporary name beside
// its path and takes the path, its data on the disk first, on a Close that
// met no failure. A failed write
// or close, Abandon, or destruction while open remove it, leaving what was
// under the path before. Other modes work on the file in place and are closed
// on destruction. A created file is synced on a thread of its own every few
// megabytes while it is written (CBackgroundSync), so the sync before it
// takes its path has little left to do.
class CBinaryFile {
 public:
  enum EMode {
    eRead,       // existing file, read only
    eReadWrite,  // existing file, read and write
    eCreate,     // a new output, read and write, replacing the path on Close
    eAppend,     // created when missing, writes go to the end
  };
  enum EOrigin { eBegin = 0, eCurrent = 1, eEnd = 2 };

  CBinaryFile() = default;
  ~CBinaryFile();
  CBinaryFile(const CBinaryFile&) = delete;
  CBinaryFile& operator=(const CBinaryFile&) = delete;

  EFileCause Open(const std::string& path, EMode mode);
  // Closes the file; a failure of the final flush is reported. A created
  // file takes its path here, unless a write of it failed (the first
  // failure is returned and the file removed).
  EFileCause Close();
  // Closes a created file without giving it its path: unless a write or the
  // close failed (the cause returned, the file removed), its temporary file
  // passes to staged, whose Commit names it later.
  EFileCause CloseStaged(CStagedOutput& staged);
  // Closes a created file and removes it: nothing under its path changes.
  // Other files are just closed.
  void Abandon();
  // Closes a created file as Close does, then goes on reading it from its
  // start through a descriptor of its own: whatever later takes its name,
  // this reads what was written. On a failure the file is closed.
  EFileCause CloseToRead();
  bool IsOpen() const { return m_fd >= 0; }
  // After a Close that gave eCauseFolderNotSynced: why the folder could not
  // be synced.
  EFileCause FolderSyncFailure() const { return m_staged.FolderSyncFailure(); }
  // A created file not yet closed (or abandoned).
  bool IsCreated() const { return m_staged.IsPending(); }

  // Reads up to count bytes; got holds how many were read (fewer at the end of
  // the file, which is not a failure).
  EFileCause Read(void* data, size_t count, size_t& got);
  // The same from offset, one call, leaving the file position where it was.
  EFileCause ReadAt(int64_t offset, void* data, size_t count, size_t& got);
  // Writes all bytes or fails (a short write is a failure: disk full).
  EFileCause Write(const void* data, size_t count);
  EFileCause Seek(int64_t offset, EOrigin origin);
  // Has what a created file holds put on the disk in the background (for a
  // file that stays open a while before its close syncs it).
  void SyncInBackground();
  EFileCause Position(int64_t& position) const;
  EFileCause Length(int64_t& length) const;

 private:
  // Closes the descriptor, a created file's data synced first; the first
  // failure of the file's life.
  EFileCause CloseDescriptor();
  // The background sync's first failure, and its thread ended.
  EFileCause EndBackgroundSync();
  EFileCause KeepWriteFailure(EFileCause cause) {
    if (m_writeFailure == eCauseNone) m_writeFailure = cause;
    return cause;
  }

  int m_fd = -1;
  std::string m_path;
  std::unique_ptr<CBackgroundSync> m_sync;  // a created file's, from its first megabytes on
  size_t m_nNotSynced = 0;                  // bytes written since the last background sync was asked
  CStagedOutput m_staged;                  // a created file until it is closed
  EFileCause m_writeFailure = eCauseNone;  // the first failed write
};

// Bytes of free space for an ordinary user on the file system holding path
// (statvfs f_bavail); false when it cannot be measured.
bool GetFreeDiskSpace(const std::string& path, uint64_t& freeBytes, uint64_t& totalBytes);
