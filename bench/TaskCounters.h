#pragma once

#include <linux/perf_event.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>

namespace bench {

// What the kernel counts for a thread without hardware counters.
struct STaskCounts {
  double cpu = 0;  // seconds on a core
  uint64_t faults = 0, switches = 0, migrations = 0;

  STaskCounts operator-(const STaskCounts& o) const {
    return {cpu - o.cpu, faults - o.faults, switches - o.switches, migrations - o.migrations};
  }
};

// The kernel's software counters of a thread (0: the calling one), counted
// from now on; with `inherit`, also of the threads and processes it starts
// after (theirs are added when they end). All zero where they cannot be
// opened.
class CTaskCounters {
 public:
  explicit CTaskCounters(bool inherit, int tid = 0) {
    const uint64_t kinds[4] = {PERF_COUNT_SW_TASK_CLOCK, PERF_COUNT_SW_PAGE_FAULTS, PERF_COUNT_SW_CONTEXT_SWITCHES,
                               PERF_COUNT_SW_CPU_MIGRATIONS};
    for (int i = 0; i < 4; ++i) {
      perf_event_attr attr{};
      attr.size = sizeof attr;
      attr.type = PERF_TYPE_SOFTWARE;
      attr.config = kinds[i];
      attr.inherit = inherit ? 1 : 0;
      attr.exclude_hv = 1;
      m_fds[i] = int(syscall(SYS_perf_event_open, &attr, tid, -1, -1, 0));
    }
  }
  ~CTaskCounters() {
    for (int fd : m_fds)
      if (fd >= 0) close(fd);
  }
  CTaskCounters(const CTaskCounters&) = delete;
  CTaskCounters& operator=(const CTaskCounters&) = delete;

  STaskCounts Read() const {
    uint64_t v[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4; ++i)
      if (m_fds[i] < 0 || read(m_fds[i], &v[i], sizeof v[i]) != sizeof v[i]) v[i] = 0;
    return {1e-9 * double(v[0]), v[1], v[2], v[3]};
  }

 private:
  int m_fds[4] = {-1, -1, -1, -1};
};

}  // namespace bench
