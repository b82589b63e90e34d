#pragma once

// What the preloaded libraries that hook syncs share: the next definition of
// a hooked function, the path of a descriptor, and the sync hook itself.

#include <dlfcn.h>
#include <errno.h>
#include <limits.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace preload {

template <class F>
F Next(const char* name) {
  return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

inline std::string PathOf(int fd) {
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char path[PATH_MAX];
  const ssize_t length = ::readlink(link, path, sizeof path - 1);
  return length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string();
}

// The sync name of fd, failing with EIO when fails(fd) says so; a sync the
// C library builds on another one is hooked once.
template <class F, class Fails>
int Sync(const char* name, int fd, Fails fails) {
  static thread_local bool inside = false;
  if (inside) return Next<F>(name)(fd);
  inside = true;
  const bool fail = fails(fd);
  const int result = fail ? -1 : Next<F>(name)(fd);
  inside = false;
  if (fail) errno = EIO;
  return result;
}

}  // namespace preload
