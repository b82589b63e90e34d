#pragma once

#include <cstdint>
#include <string>

// Makes the files' permission bits bind the calling thread for the lifetime
// of the object, root included: the capabilities that let root pass them by
// leave the thread's effective set and come back when the object goes. For
// anyone else nothing changes. Ready() is false, with Problem() saying why,
// where the system refuses.
class CPermissionBitsBind {
 public:
  CPermissionBitsBind();
  ~CPermissionBitsBind();
  CPermissionBitsBind(const CPermissionBitsBind&) = delete;
  CPermissionBitsBind& operator=(const CPermissionBitsBind&) = delete;

  bool Ready() const { return m_problem.empty(); }
  const std::string& Problem() const { return m_problem; }

 private:
  uint32_t m_effective = 0;  // the low word of the effective set before
  bool m_changed = false;
  std::string m_problem;
};
