/*
 * A worker thread, started on the first Request, waits on m_wake until a request or quit flag is
 * set under m_mutex, syncs m_fd outside the lock and keeps its first failure. Finish sets the quit
 * flag, wakes the thread and joins it.
 */
#include "platform/BackgroundSync.h"

#include <system_error>

#include "platform/StagedOutput.h"

void CBackgroundSync::Request() {
  if (m_bNoThread) return;
  if (!m_thread.joinable()) {
    try {
      m_thread = std::thread(&CBackgroundSync::Run, this);
    } catch (const std::system_error&) {
      // Once a thread could not be started, later requests return at once.
      m_bNoThread = true;
      return;
    }
  }
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bRequested = true;
  }
  m_wake.notify_one();
}

EFileCause CBackgroundSync::Finish() {
  if (m_thread.joinable()) {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_bQuit = true;
    }
    m_wake.notify_one();
    m_thread.join();
  }
  return m_failure;
}

void CBackgroundSync::Run() {
  std::unique_lock<std::mutex> lock(m_mutex);
  for (;;) {
    m_wake.wait(lock, [this] { return m_bRequested || m_bQuit; });
    // What is left at the end is the writer's own final sync.
    if (m_bQuit) return;
    // Cleared before the sync, so a request made while it runs sets it again and gets one more
    // sync.
    m_bRequested = false;
    lock.unlock();
    const EFileCause cause = SyncFileData(m_fd);
    lock.lock();
    // Only the first failure is kept.
    if (m_failure == eCauseNone) m_failure = cause;
  }
}
