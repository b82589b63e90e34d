// Preloaded into a program under test to make it meet faults:
//
// Reads of one file that touch a band of its bytes fail with EIO, as a bad
// sector would make them.
//   SORVALE_FAIL_READS_OF    the end of the file's path
//   SORVALE_FAIL_READS_FROM  first byte of the band
//   SORVALE_FAIL_READS_TO    byte after the band
//   SORVALE_FAIL_READS_CRASH when set, such a read crashes (SIGSEGV) instead,
//                            as a fault of the code reading the band would
//
// Opening one file with fopen does what a library's fault in reading it
// could: "crash" (SIGSEGV), "spin" (for ever on the processor), "sleep" (for
// ever), "memory" (takes and touches memory until none is given, at most
// 2 GB, then crashes).
//   SORVALE_FAULT_ON_OPEN_OF  the end of the file's path
//   SORVALE_FAULT             what happens

#include <dlfcn.h>
#include <errno.h>
#include <signal.h>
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

// A read of the band: fails with EIO, or crashes.
ssize_t FailRead() {
  if (std::getenv("SORVALE_FAIL_READS_CRASH")) raise(SIGSEGV);
  errno = EIO;
  return -1;
}

template <class F>
F Next(const char* name) {
  return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

bool EndsWith(const char* text, const char* suffix) {
  const size_t length = std::strlen(text), suffixLength = std::strlen(suffix);
  return length >= suffixLength && std::strcmp(text + length - suffixLength, suffix) == 0;
}

void FaultOnOpen(const char* path) {
  const char* suffix = std::getenv("SORVALE_FAULT_ON_OPEN_OF");
  const char* fault = std::getenv("SORVALE_FAULT");
  if (!path || !suffix || !fault || !EndsWith(path, suffix)) return;
  if (std::strcmp(fault, "crash") == 0) raise(SIGSEGV);
  if (std::strcmp(fault, "spin") == 0) {
    // Spins without end; the barrier keeps the compiler from taking the loop out.
    for (;;) asm volatile("" ::: "memory");
  }
  if (std::strcmp(fault, "sleep") == 0) {
    for (;;) pause();
  }
  if (std::strcmp(fault, "memory") == 0) {
    // At most 2 GB, should nothing bound the process.
    constexpr size_t kChunk = 8 << 20;
    for (size_t taken = 0; taken < (size_t(2) << 30); taken += kChunk) {
      void* chunk = std::malloc(kChunk);
      if (!chunk) break;
      std::memset(chunk, 1, kChunk);
    }
    raise(SIGSEGV);
  }
}

}  // namespace

extern "C" {

FILE* fopen(const char* path, const char* mode) {
  static auto real = Next<FILE* (*)(const char*, const char*)>("fopen");
  FaultOnOpen(path);
  return real(path, mode);
}

FILE* fopen64(const char* path, const char* mode) {
  static auto real = Next<FILE* (*)(const char*, const char*)>("fopen64");
  FaultOnOpen(path);
  return real(path, mode);
}

ssize_t pread(int fd, void* buffer, size_t count, off_t offset) {
  static auto real = Next<ssize_t (*)(int, void*, size_t, off_t)>("pread");
  if (Touches(fd, offset, count)) return FailRead();
  return real(fd, buffer, count, offset);
}

ssize_t pread64(int fd, void* buffer, size_t count, off_t offset) {
  static auto real = Next<ssize_t (*)(int, void*, size_t, off_t)>("pread64");
  if (Touches(fd, offset, count)) return FailRead();
  return real(fd, buffer, count, offset);
}

ssize_t read(int fd, void* buffer, size_t count) {
  static auto real = Next<ssize_t (*)(int, void*, size_t)>("read");
  const off_t at = ::lseek(fd, 0, SEEK_CUR);
  if (at >= 0 && Touches(fd, at, count)) return FailRead();
  return real(fd, buffer, count);
}

}  // extern "C"
