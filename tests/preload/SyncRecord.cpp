// Preloaded into a program under test: writes a line for every sync and
// rename the program makes, in the order made, and can make syncs fail as a
// failing disk would.
//
//   SORVALE_SYNC_LOG      the file the lines are appended to:
//                           "sync\t<path>"           fsync or fdatasync of
//                                                    the file or folder at path
//                           "rename\t<from>\t<to>"   a rename that succeeded
//                         paths absolute, their folders resolved
//   SORVALE_FAIL_SYNC_OF  syncs of a file or folder whose path holds this
//                         text fail with EIO

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "SyncHook.h"

namespace {

void Log(const std::string& line) {
  const char* log = std::getenv("SORVALE_SYNC_LOG");
  if (!log) return;
  const int fd = ::open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  const std::string text = line + "\n";
  [[maybe_unused]] const ssize_t written = ::write(fd, text.data(), text.size());
  ::close(fd);
}

// path with its folder resolved (the file itself may be gone or not yet there).
std::string Resolved(const char* path) {
  std::string text = path ? path : "";
  const size_t slash = text.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : text.substr(0, slash);
  const std::string name = slash == std::string::npos ? text : text.substr(slash + 1);
  char real[PATH_MAX];
  if (!::realpath(folder.c_str(), real)) return text;
  const std::string base = real;
  return base == "/" ? "/" + name : base + "/" + name;
}

// Records the sync of fd and tells whether it is to fail.
bool RecordSync(int fd) {
  const std::string path = preload::PathOf(fd);
  Log("sync\t" + path);
  const char* failing = std::getenv("SORVALE_FAIL_SYNC_OF");
  return failing && *failing && path.find(failing) != std::string::npos;
}

}  // namespace

extern "C" {

int fsync(int fd) { return preload::Sync<int (*)(int)>("fsync", fd, RecordSync); }

int fdatasync(int fd) { return preload::Sync<int (*)(int)>("fdatasync", fd, RecordSync); }

int rename(const char* from, const char* to) {
  static auto real = preload::Next<int (*)(const char*, const char*)>("rename");
  const std::string resolvedFrom = Resolved(from), resolvedTo = Resolved(to);
  const int result = real(from, to);
  if (result == 0) {
    const int saved = errno;
    Log("rename\t" + resolvedFrom + "\t" + resolvedTo);
    errno = saved;
  }
  return result;
}

}  // extern "C"
