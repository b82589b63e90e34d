// Preloaded into a program under test: one call of rename, fdatasync or
// fsync fails with EIO, counted among the calls on files in one folder, so a
// test can make each such call of a run fail in turn; or every such call
// from that one on fails, as on a disk remounted read-only or dying.
//
//   SORVALE_FAIL_CALL    "rename", "fdatasync" or "fsync"
//   SORVALE_FAIL_AT      which of those calls fails, counted from 1
//   SORVALE_FAIL_ONWARD  when set, every call from that one on fails too
//   SORVALE_FAIL_UNDER   only calls on paths holding this text count (a
//                        rename's source or target, a sync's file or folder)
//   SORVALE_FAIL_MARK    a file that gets a line when the call has failed, so
//                        the test knows the count was reached
//   SORVALE_FAIL_CRASH   when set, the program ends at once in place of the
//                        call, as a crash or a power loss would end it there
//   SORVALE_STALL_UNTIL  when set, the call does not fail: it waits until
//                        this file exists (a stalled disk), then is made

#include <fcntl.h>

#include "SyncHook.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

std::atomic<long> g_counted{0};

bool Under(const std::string& path) {
  const char* under = std::getenv("SORVALE_FAIL_UNDER");
  return !under || !*under || path.find(under) != std::string::npos;
}

std::string Absolute(const char* path) {
  if (!path) return {};
  if (path[0] == '/') return path;
  char here[PATH_MAX];
  return ::getcwd(here, sizeof here) ? std::string(here) + "/" + path : std::string(path);
}

// Counts a call of name on path and tells whether it is the one to fail.
bool Fails(const char* name, const std::string& path, const std::string& other = {}) {
  const char* call = std::getenv("SORVALE_FAIL_CALL");
  const char* at = std::getenv("SORVALE_FAIL_AT");
  if (!call || !at || std::strcmp(call, name) != 0) return false;
  if (!Under(path) && (other.empty() || !Under(other))) return false;
  const long count = ++g_counted;
  if (count < std::atol(at)) return false;
  if (count > std::atol(at)) return std::getenv("SORVALE_FAIL_ONWARD") != nullptr;
  if (const char* mark = std::getenv("SORVALE_FAIL_MARK")) {
    const int fd = ::open(mark, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) {
      const std::string line = std::string(name) + "\t" + path + "\n";
      [[maybe_unused]] const ssize_t written = ::write(fd, line.data(), line.size());
      ::close(fd);
    }
  }
  if (std::getenv("SORVALE_FAIL_CRASH")) ::_exit(86);
  if (const char* until = std::getenv("SORVALE_STALL_UNTIL")) {
    while (::access(until, F_OK) != 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return false;
  }
  return true;
}

}  // namespace

extern "C" {

int fsync(int fd) {
  return preload::Sync<int (*)(int)>("fsync", fd, [](int f) { return Fails("fsync", preload::PathOf(f)); });
}

int fdatasync(int fd) {
  return preload::Sync<int (*)(int)>("fdatasync", fd, [](int f) { return Fails("fdatasync", preload::PathOf(f)); });
}

int rename(const char* from, const char* to) {
  static auto real = preload::Next<int (*)(const char*, const char*)>("rename");
  if (Fails("rename", Absolute(to), Absolute(from))) {
    errno = EIO;
    return -1;
  }
  return real(from, to);
}

}  // extern "C"
