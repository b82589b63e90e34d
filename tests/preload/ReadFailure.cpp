// Preloaded into a program under test: reads of one file that touch a band
// of its bytes fail with EIO, as a bad sector would make them.
//
//   SORVALE_FAIL_READS_OF    the end of the file's path
//   SORVALE_FAIL_READS_FROM  first byte of the band
//   SORVALE_FAIL_READS_TO    byte after the band

#include <dlfcn.h>
#include <errno.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool Touches(int fd, off_t offset, size_t count) {
  const char* suffix = std::getenv("SORVALE_FAIL_READS_OF");
  const char* from = std::getenv("SORVALE_FAIL_READS_FROM");
  const char* to = std::getenv("SORVALE_FAIL_READS_TO");
  if (!suffix || !from || !to || count == 0) return false;
  const long long first = std::atoll(from), end = std::atoll(to);
  if (offset + static_cast<off_t>(count) <= first || offset >= end) return false;
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char path[4096];
  const ssize_t length = ::readlink(link, path, sizeof path - 1);
  if (length <= 0) return false;
  const std::string name(path, static_cast<size_t>(length));
  const size_t suffixLength = std::strlen(suffix);
  return name.size() >= suffixLength && name.compare(name.size() - suffixLength, suffixLength, suffix) == 0;
}

template <class F>
F Next(const char* name) {
  return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

ssize_t pread(int fd, void* buffer, size_t count, off_t offset) {
  static auto real = Next<ssize_t (*)(int, void*, size_t, off_t)>("pread");
  if (Touches(fd, offset, count)) {
    errno = EIO;
    return -1;
  }
  return real(fd, buffer, count, offset);
}

ssize_t pread64(int fd, void* buffer, size_t count, off_t offset) {
  static auto real = Next<ssize_t (*)(int, void*, size_t, off_t)>("pread64");
  if (Touches(fd, offset, count)) {
    errno = EIO;
    return -1;
  }
  return real(fd, buffer, count, offset);
}

ssize_t read(int fd, void* buffer, size_t count) {
  static auto real = Next<ssize_t (*)(int, void*, size_t)>("read");
  const off_t at = ::lseek(fd, 0, SEEK_CUR);
  if (at >= 0 && Touches(fd, at, count)) {
    errno = EIO;
    return -1;
  }
  return real(fd, buffer, count);
}

}  // extern "C"
