#pragma once

// Other programs keeping every core busy while it lives, as on a machine
// shared with other work: processes that spin until it ends (and die with
// this one).

#include <sys/types.h>

#include <vector>

class CBusyMachine {
 public:
  // One spinning process per core, and extra more.
  explicit CBusyMachine(unsigned extra = 0);
  ~CBusyMachine();
  CBusyMachine(const CBusyMachine&) = delete;
  CBusyMachine& operator=(const CBusyMachine&) = delete;

  size_t Processes() const { return m_pids.size(); }

 private:
  std::vector<pid_t> m_pids;
};
