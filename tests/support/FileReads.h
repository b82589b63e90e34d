#pragma once

// Counts the whole reads of a file from the moment the counter is made: each
// time the file is opened, read from and closed again without being written,
// as the kernel tells it (inotify). An open that reads nothing (a check that
// the file can be opened) is no read. The file must exist when the counter
// is made.

#include <cstddef>
#include <string>

class CFileReadCounter {
 public:
  explicit CFileReadCounter(const std::string& path);
  ~CFileReadCounter();
  CFileReadCounter(const CFileReadCounter&) = delete;
  CFileReadCounter& operator=(const CFileReadCounter&) = delete;

  // The reads so far.
  size_t Reads();

 private:
  int m_fd = -1;
  bool m_read = false;  // data was read since the last open
  size_t m_reads = 0;
};
