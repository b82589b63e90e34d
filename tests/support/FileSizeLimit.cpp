/*
 * Lowers only the soft file-size limit and keeps the hard one, so the destructor can raise it
 * again.
 */
#include "tests/support/FileSizeLimit.h"

#include <csignal>

CFileSizeLimit::CFileSizeLimit(rlim_t bytes) {
  getrlimit(RLIMIT_FSIZE, &m_old);
  // Ignoring SIGXFSZ makes oversized writes fail with EFBIG instead of ending the process.
  m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit limit = m_old;
  limit.rlim_cur = bytes;
  setrlimit(RLIMIT_FSIZE, &limit);
}

CFileSizeLimit::~CFileSizeLimit() {
  setrlimit(RLIMIT_FSIZE, &m_old);
  std::signal(SIGXFSZ, m_oldHandler);
}
