#include "tests/support/FileReads.h"

#include <sys/inotify.h>
#include <unistd.h>

CFileReadCounter::CFileReadCounter(const std::string& path) : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
  // The kernel merges an event into the one before it when they are alike:
  // opens and reads between the closes keep each close an event of its own.
  if (m_fd >= 0 && inotify_add_watch(m_fd, path.c_str(), IN_OPEN | IN_ACCESS | IN_CLOSE_NOWRITE) < 0) {
    close(m_fd);
    m_fd = -1;
  }
}

CFileReadCounter::~CFileReadCounter() {
  if (m_fd >= 0) close(m_fd);
}

size_t CFileReadCounter::Reads() {
  alignas(inotify_event) char buffer[4096];
  ssize_t length;
  while (m_fd >= 0 && (length = read(m_fd, buffer, sizeof buffer)) > 0) {
    for (const char* at = buffer; at < buffer + length;) {
      const auto* event = reinterpret_cast<const inotify_event*>(at);
      if (event->mask & IN_OPEN) m_read = false;
      if (event->mask & IN_ACCESS) m_read = true;
      if ((event->mask & IN_CLOSE_NOWRITE) && m_read) ++m_reads;
      at += sizeof(inotify_event) + event->len;
    }
  }
  return m_reads;
}
