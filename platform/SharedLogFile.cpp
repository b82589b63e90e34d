/*
 * Keeps one append-mode descriptor on a log file under a shared flock, so another holder's attempt
 * to take the exclusive lock in StartAnew fails while this one has it open; Close drops both the
 * descriptor and the lock.
 */
#include "platform/SharedLogFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

bool CSharedLogFile::Open(const std::string& path) {
  if (m_fd >= 0 && m_sPath == path) {
    struct stat st;
    // A link count of zero means the file was removed since it was opened, so the path is opened
    // again and may create a new file instead of writing to the removed one.
    if (::fstat(m_fd, &st) == 0 && st.st_nlink > 0) return true;
  }
  Close();
  int fd;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  ::flock(fd, LOCK_SH);
  m_fd = fd;
  m_sPath = path;
  return true;
}

void CSharedLogFile::StartAnew() {
  if (m_fd < 0) return;
  // A refused conversion may drop the shared lock: it is taken again either way.
  if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0) {
    [[maybe_unused]] const int emptied = ::ftruncate(m_fd, 0);
  }
  ::flock(m_fd, LOCK_SH);
}

void CSharedLogFile::Append(const char* text, size_t size) {
  while (m_fd >= 0 && size > 0) {
    const ssize_t n = ::write(m_fd, text, size);
    if (n < 0 && errno == EINTR) continue;
    // A failed or zero-length write ends the loop, dropping the rest; a partial write continues
    // from where it stopped.
    if (n <= 0) return;
    text += n;
    size -= static_cast<size_t>(n);
  }
}

void CSharedLogFile::Close() {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
  m_sPath.clear();
}
