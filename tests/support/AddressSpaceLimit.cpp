/*
 * Runs a test body in a forked child and hands back its exit code. One form first caps the child's
 * address space at its current size plus a margin. The other passes the peak resident memory of
 * the child's own waited-for children back through a pipe. Both flush stdio before forking, so
 * buffered output is not written twice, and both end the child with _exit.
 */
#include "tests/support/AddressSpaceLimit.h"

#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

namespace {

// Size of the process's address space, in bytes (0 when unknown).
size_t AddressSpaceBytes() {
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  if (!statm) return 0;
  unsigned long pages = 0;
  const int read = std::fscanf(statm, "%lu", &pages);
  std::fclose(statm);
  // The first field of statm counts pages, so it is scaled by the page size; a failed open or
  // parse gives 0.
  return read == 1 ? pages * static_cast<size_t>(sysconf(_SC_PAGESIZE)) : 0;
}

}  // namespace

int RunWithAddressSpaceLimit(size_t extraBytes, const std::function<int()>& body) {
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    // Soft and hard limits are both set, so body cannot raise them again; for example, 50 MB
    // mapped plus 8 MB extra gives 58 MB.
    const rlimit limit{AddressSpaceBytes() + extraBytes, AddressSpaceBytes() + extraBytes};
    // 125 marks a limit that could not be set.
    if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(125);
    const int result = body();
    std::fflush(nullptr);
    _exit(result);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int RunMeasuringDescendants(const std::function<int()>& body, long& peakKiB) {
  peakKiB = -1;
  int ends[2];
  if (pipe(ends) != 0) return -1;
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    close(ends[0]);
    const int result = body();
    rusage usage{};
    // RUSAGE_CHILDREN covers only descendants already waited for, and on Linux ru_maxrss is in
    // KiB.
    getrusage(RUSAGE_CHILDREN, &usage);
    const long peak = usage.ru_maxrss;
    (void)!write(ends[1], &peak, sizeof peak);
    std::fflush(nullptr);
    _exit(result);
  }
  // With the write end closed here, read sees end of file if the child dies before writing, and
  // peakKiB stays -1.
  close(ends[1]);
  long peak = -1;
  if (read(ends[0], &peak, sizeof peak) == sizeof peak) peakKiB = peak;
  close(ends[0]);
  int status = 0;
  if (waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
