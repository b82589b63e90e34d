#pragma once

// CBackgroundSync: puts a file's data on the disk on a thread of its own
// while its writer goes on writing, so the sync that must end the writing
// finds little left. A disk with a write cache makes every sync wait for
// all that was written since the last: synced as it grows, a file's final
// sync costs what the last few megabytes cost, not the whole file.
//
// Request asks for a sync of what was written so far (requests made while
// one runs are served by one more sync after it). Finish waits for the
// thread and gives the first failure of its syncs: a sync that failed has
// used up the error the kernel had for the file, so the writer must report
// it, whatever its own final sync says. The descriptor must stay open until
// Finish (the destructor finishes too).

#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/FileCause.h"

class CBackgroundSync {
 public:
  explicit CBackgroundSync(int fd) : m_fd(fd) {}
  ~CBackgroundSync() { Finish(); }
  CBackgroundSync(const CBackgroundSync&) = delete;
  CBackgroundSync& operator=(const CBackgroundSync&) = delete;

  // Starts the thread on the first request; without one (none could be
  // had) nothing is synced early, which is no failure.
  void Request();
  EFileCause Finish();

 private:
  void Run();

  const int m_fd;
  std::thread m_thread;
  std::mutex m_mutex;
  std::condition_variable m_wake;
  bool m_bRequested = false;  // guarded by m_mutex
  bool m_bQuit = false;       // guarded by m_mutex
  bool m_bNoThread = false;   // the thread could not be started
  EFileCause m_failure = eCauseNone;  // written by the thread, read after its join
};
