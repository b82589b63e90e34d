// Preloaded into a program under test to make writes of one file fail, as a
// failing disk or a lost network folder would make them.
//   SORVALE_FAIL_WRITES_OF     text in the file's name (a file being written
//                              under a hidden name ".<name>.XXXXXX" holds its name;
//                              the folders above it do not count)
//   SORVALE_FAIL_WRITES_ERRNO  the error number the writes fail with (EIO, 5,
//                              when not set)

#include <dlfcn.h>
#include <errno.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool Fails(int fd) {
  const char* part = std::getenv("SORVALE_FAIL_WRITES_OF");
  if (!part || !*part) return false;
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char path[4096];
  const ssize_t length = ::readlink(link, path, sizeof path - 1);
  if (length <= 0) return false;
  path[length] = '\0';
  const char* name = std::strrchr(path, '/');
  return std::strstr(name ? name + 1 : path, part) != nullptr;
}

int FailureErrno() {
  const char* number = std::getenv("SORVALE_FAIL_WRITES_ERRNO");
  return number && std::atoi(number) > 0 ? std::atoi(number) : EIO;
}

template <class F>
F Next(const char* name) {
  return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

ssize_t write(int fd, const void* buffer, size_t count) {
  static auto real = Next<ssize_t (*)(int, const void*, size_t)>("write");
  if (count > 0 && Fails(fd)) {
    errno = FailureErrno();
    return -1;
  }
  return real(fd, buffer, count);
}

ssize_t pwrite(int fd, const void* buffer, size_t count, off_t offset) {
  static auto real = Next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
  if (count > 0 && Fails(fd)) {
    errno = FailureErrno();
    return -1;
  }
  return real(fd, buffer, count, offset);
}

ssize_t pwrite64(int fd, const void* buffer, size_t count, off_t offset) {
  static auto real = Next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite64");
  if (count > 0 && Fails(fd)) {
    errno = FailureErrno();
    return -1;
  }
  return real(fd, buffer, count, offset);
}

ssize_t writev(int fd, const struct iovec* vectors, int count) {
  static auto real = Next<ssize_t (*)(int, const struct iovec*, int)>("writev");
  if (count > 0 && Fails(fd)) {
    errno = FailureErrno();
    return -1;
  }
  return real(fd, vectors, count);
}

// A stream's own writes happen inside the C library, out of reach: the
// stream fails where it is handed the bytes, with its error flag set.
size_t fwrite(const void* buffer, size_t size, size_t count, FILE* stream) {
  static auto real = Next<size_t (*)(const void*, size_t, size_t, FILE*)>("fwrite");
  if (size > 0 && count > 0 && Fails(fileno(stream))) {
    stream->_flags |= _IO_ERR_SEEN;
    errno = FailureErrno();
    return 0;
  }
  return real(buffer, size, count, stream);
}

}  // extern "C"
