/*
 * Takes away the calling thread's effective capabilities that override file permission bits, then
 * gives them back. The constructor reads the capability sets, clears the override bits in the low
 * effective word, writes the sets back and keeps the old word. The destructor writes that word
 * back, and only if the constructor actually changed something.
 */
#include "tests/support/PermissionBitsBind.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// Reading, writing and searching files and folders whatever their bits, and
// changing the bits of files one does not own.
constexpr uint32_t kOverrides =
    1u << CAP_DAC_OVERRIDE | 1u << CAP_DAC_READ_SEARCH | 1u << CAP_FOWNER;

bool Capabilities(__user_cap_data_struct (&data)[2]) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  return ::syscall(SYS_capget, &header, data) == 0;
}

bool SetCapabilities(__user_cap_data_struct (&data)[2]) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  return ::syscall(SYS_capset, &header, data) == 0;
}

}  // namespace

CPermissionBitsBind::CPermissionBitsBind() {
  __user_cap_data_struct data[2]{};
  if (!Capabilities(data)) {
    m_problem = std::string("the capabilities cannot be read: ") + std::strerror(errno);
    return;
  }
  m_effective = data[0].effective;
  // A thread holding none of the override capabilities has nothing to drop, so nothing is written
  // and the destructor does nothing.
  if ((m_effective & kOverrides) == 0) return;
  data[0].effective &= ~kOverrides;
  if (!SetCapabilities(data)) {
    m_problem = std::string("the capabilities cannot be set: ") + std::strerror(errno);
    return;
  }
  m_changed = true;
}

CPermissionBitsBind::~CPermissionBitsBind() {
  if (!m_changed) return;
  __user_cap_data_struct data[2]{};
  if (!Capabilities(data)) return;
  data[0].effective = m_effective;
  SetCapabilities(data);
}
