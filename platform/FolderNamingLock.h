#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>

#include "platform/FileCause.h"

// The naming lock of a folder: an flock on the folder itself. Sets take their
// names there (SetNaming.h), and what a crashed naming or a dead writer left
// is cleared, only under it, so the sets of runs at once in one folder never
// interleave and no one clears what another is naming. Another program's
// lock is waited for, a minute at most; a folder whose file system takes no
// locks is named without one.
class CFolderNamingLock {
 public:
  CFolderNamingLock() = default;
  ~CFolderNamingLock() { Release(); }
  CFolderNamingLock(CFolderNamingLock&& other) noexcept;
  CFolderNamingLock& operator=(CFolderNamingLock&& other) noexcept;
  CFolderNamingLock(const CFolderNamingLock&) = delete;
  CFolderNamingLock& operator=(const CFolderNamingLock&) = delete;

  // Takes the lock of folder (releasing one held). eCauseNone when it is
  // held, or when the folder cannot be opened or locked at all (what is done
  // there then fails, or goes on unlocked, on its own); eCauseFolderBusy when
  // another program held it all the while (or at once, when not to wait).
  EFileCause Take(const std::string& folder, bool wait = true);
  void Release();
  // The lock is held on folder (the same folder however it is spelt).
  bool Holds(const std::string& folder) const;

 private:
  int m_fd = -1;
  dev_t m_device = 0;
  ino_t m_inode = 0;
};

// How long Take waits for another program's lock (tests shorten it).
void SetFolderNamingLockWait(std::chrono::milliseconds wait);
