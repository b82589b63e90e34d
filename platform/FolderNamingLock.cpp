/*
 * Implements the folder naming lock as an exclusive flock on an open descriptor of the folder. It
 * records the folder's device and inode so that Holds recognises the same folder however its path
 * is spelt. Take polls a non-blocking flock every 20 ms until a deadline taken from g_waitMs.
 * Release, the destructor and a move assignment all close the descriptor, which drops the lock;
 * moves leave the source at -1.
 */
#include "platform/FolderNamingLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <thread>
#include <utility>

namespace {

std::atomic<long long> g_waitMs{60000};
constexpr auto kRetry = std::chrono::milliseconds(20);

}  // namespace

void SetFolderNamingLockWait(std::chrono::milliseconds wait) { g_waitMs = wait.count(); }

CFolderNamingLock::CFolderNamingLock(CFolderNamingLock&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_device(other.m_device), m_inode(other.m_inode) {}

CFolderNamingLock& CFolderNamingLock::operator=(CFolderNamingLock&& other) noexcept {
  if (this != &other) {
    Release();
    m_fd = std::exchange(other.m_fd, -1);
    m_device = other.m_device;
    m_inode = other.m_inode;
  }
  return *this;
}

EFileCause CFolderNamingLock::Take(const std::string& folder, bool wait) {
  Release();
  int fd;
  do {
    fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  // A folder that cannot be opened, or cannot be stat-ed, reports eCauseNone with nothing held.
  if (fd < 0) return eCauseNone;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    return eCauseNone;
  }
  // The wait is read once per Take, so SetFolderNamingLockWait affects only later takes.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(g_waitMs.load());
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) break;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) {
      // A file system without locks: nothing to hold.
      ::close(fd);
      return eCauseNone;
    }
    // With wait false, a lock held elsewhere gives eCauseFolderBusy after a single try.
    if (!wait || std::chrono::steady_clock::now() >= deadline) {
      ::close(fd);
      return eCauseFolderBusy;
    }
    std::this_thread::sleep_for(kRetry);
  }
  // The device and inode come from the fstat of the opened descriptor, so they describe what was
  // locked even if the path is later renamed.
  m_fd = fd;
  m_device = st.st_dev;
  m_inode = st.st_ino;
  return eCauseNone;
}

void CFolderNamingLock::Release() {
  if (m_fd >= 0) ::close(std::exchange(m_fd, -1));  // closing the folder lets the lock go
}

// Device and inode are compared rather than paths. For example, "a/." and "a" match.
bool CFolderNamingLock::Holds(const std::string& folder) const {
  struct stat st {};
  return m_fd >= 0 && ::stat(folder.empty() ? "." : folder.c_str(), &st) == 0 && st.st_dev == m_device &&
         st.st_ino == m_inode;
}
