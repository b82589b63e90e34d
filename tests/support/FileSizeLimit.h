#pragma once

#include <sys/resource.h>

// Makes every write past a file size fail, as on a full disk, in this
// process and the programs it starts meanwhile: the writes that would pass
// the limit fail with EFBIG (SIGXFSZ is ignored). The limit and the signal's
// handling before it come back when it goes.
class CFileSizeLimit {
 public:
  explicit CFileSizeLimit(rlim_t bytes);
  ~CFileSizeLimit();
  CFileSizeLimit(const CFileSizeLimit&) = delete;
  CFileSizeLimit& operator=(const CFileSizeLimit&) = delete;

 private:
  rlimit m_old{};
  void (*m_oldHandler)(int) = nullptr;
};
