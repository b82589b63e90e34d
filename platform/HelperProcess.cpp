/*
 * Starts this program's own executable as a helper through posix_spawn, with a Unix socket pair
 * whose far end becomes descriptor 3 in the child. The pid is tracked under a mutex so that Kill,
 * ProcessorNanoseconds and Wait may be called from different threads. Wait reaps the helper once,
 * stores how it ended and closes the channel; the destructor calls Wait with a kill first.
 * HelperLimits and RaiseHelperCpuLimit run inside the helper to set its core, processor-time and
 * address-space limits.
 */
#include "platform/HelperProcess.h"
#include "platform/AddressSanitizer.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

extern char** environ;

namespace {

constexpr const char* kSelf = "/proc/self/exe";

#ifndef SORVALE_ADDRESS_SANITIZER
// Bytes of the process's address space (0 when unknown).
uint64_t AddressSpaceBytes() {
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  if (!statm) return 0;
  unsigned long pages = 0;
  const int read = std::fscanf(statm, "%lu", &pages);
  std::fclose(statm);
  // The first field of statm is the total size in pages, so 5000 pages at 4096 bytes each gives
  // 20480000. A failed read gives 0, which HelperLimits treats as failure.
  return read == 1 ? uint64_t(pages) * uint64_t(sysconf(_SC_PAGESIZE)) : 0;
}
#endif

}  // namespace

CHelperProcess::~CHelperProcess() { Wait(true); }

bool CHelperProcess::Start(const std::vector<std::string>& arguments, uint64_t memoryBytes, std::string& why) {
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
    why = std::strerror(errno);
    return false;
  }
  // The argv pointers point into words, so words must not change until posix_spawn returns.
  std::vector<std::string> words{"sorvale"};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  std::vector<std::string> environment;
  for (char** e = environ; e && *e; ++e) environment.emplace_back(*e);
#ifdef SORVALE_ADDRESS_SANITIZER
  // The address space of a sanitized build cannot be limited: its allocator
  // refuses what is above the limit instead.
  std::string options =
      "allocator_may_return_null=1:detect_leaks=0:max_allocation_size_mb=" + std::to_string(memoryBytes >> 20);
  // memoryBytes >> 20 rounds down to whole megabytes, so 1.5 GiB gives 1536. Every existing
  // ASAN_OPTIONS entry gets the options appended after a colon; if there is none, a new entry is
  // added to the copied environment.
  bool found = false;
  for (std::string& entry : environment) {
    if (entry.rfind("ASAN_OPTIONS=", 0) != 0) continue;
    entry += ":" + options;
    found = true;
  }
  if (!found) environment.push_back("ASAN_OPTIONS=" + options);
#else
  (void)memoryBytes;
#endif
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // dup2 gives descriptor 3 without close-on-exec, so the helper keeps it across the exec even
  // though the pair was made with SOCK_CLOEXEC.
  posix_spawn_file_actions_adddup2(&actions, ends[1], kHelperChannelFd);
  // Nothing else of ours (open recordings, outputs) reaches the helper, and
  // it works in the root folder (ours may be gone).
  posix_spawn_file_actions_addclosefrom_np(&actions, kHelperChannelFd + 1);
  posix_spawn_file_actions_addchdir_np(&actions, "/");
  // The helper starts with default signal handling and no blocked signals.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  // The signal mask and the default set take effect only when these flags are set.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = -1;
  // posix_spawn returns its error number rather than setting errno, which is why failed is the
  // value passed to strerror.
  const int failed = posix_spawn(&pid, kSelf, &actions, &attributes, argv.data(), envp.data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  // The parent closes the helper's end whether or not the spawn worked. Only the helper then holds
  // it, so reads on ends[0] see end of file once the helper is gone.
  close(ends[1]);
  if (failed != 0) {
    close(ends[0]);
    why = std::strerror(failed);
    return false;
  }
  // The pid and the channel are set together under the mutex so that Kill and Wait on other
  // threads see both.
  std::lock_guard<std::mutex> lock(m_mutex);
  m_pid = pid;
  m_channel = ends[0];
  return true;
}

void CHelperProcess::Kill() {
  std::lock_guard<std::mutex> lock(m_mutex);
  // Only a helper not yet reaped: its number cannot have gone to another.
  if (m_pid > 0) kill(m_pid, SIGKILL);
}

int64_t CHelperProcess::ProcessorNanoseconds() {
  std::lock_guard<std::mutex> lock(m_mutex);
  clockid_t clock;
  timespec used{};
  // Only a helper not yet reaped: its number cannot have gone to another.
  if (m_pid <= 0 || clock_getcpuclockid(m_pid, &clock) != 0 || clock_gettime(clock, &used) != 0) return -1;
  // For example, 2 s and 500000000 ns give 2500000000.
  return int64_t(used.tv_sec) * 1000000000 + used.tv_nsec;
}

CHelperProcess::SEnding CHelperProcess::Wait(bool killFirst) {
  pid_t pid;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    pid = m_pid;
    // The kill happens under the mutex, so no other Wait can reap this pid between the check and
    // the signal.
    if (pid > 0 && killFirst) kill(pid, SIGKILL);
  }
  if (pid > 0) {
    // Waited for without reaping, so Kill meanwhile still names this helper.
    siginfo_t info{};
    // WNOWAIT leaves the helper unreaped while the mutex is free, so its pid stays reserved. Only
    // EINTR is retried.
    while (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    int status = 0;
    // Only a caller whose pid still matches reaps. A second Wait that finds m_pid already -1 keeps
    // the ending recorded earlier, and a failed waitpid leaves m_ending as it was.
    if (m_pid == pid && waitpid(pid, &status, 0) == pid) {
      m_ending.exited = WIFEXITED(status);
      m_ending.status = m_ending.exited ? WEXITSTATUS(status) : WTERMSIG(status);
    }
    m_pid = -1;
  }
  std::lock_guard<std::mutex> lock(m_mutex);
  // The channel is closed even when no helper ran, so repeated calls, or a call before Start, just
  // return the stored ending.
  if (m_channel >= 0) close(m_channel);
  m_channel = -1;
  return m_ending;
}

bool HelperLimits(pid_t parentPid, unsigned cpuSeconds, unsigned cpuCeilingSeconds, uint64_t memoryBytes) {
  // The parent-death signal is set first and the parent checked after. A parent that died before
  // prctl leaves the helper reparented, so getppid no longer matches and the helper stops here.
  if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parentPid) return false;
  signal(SIGPIPE, SIG_IGN);
  const rlimit noCore{0, 0};
  // The hard limit is one second above the larger of the soft limit and the ceiling. For example,
  // soft 10 and ceiling 30 give SIGXCPU at 10 s and SIGKILL at 31 s.
  const rlimit cpu{cpuSeconds, rlim_t(std::max(cpuSeconds, cpuCeilingSeconds)) + 1};
  if (setrlimit(RLIMIT_CORE, &noCore) != 0 || setrlimit(RLIMIT_CPU, &cpu) != 0) return false;
#ifndef SORVALE_ADDRESS_SANITIZER
  const uint64_t now = AddressSpaceBytes();
  rlimit space{};
  if (now == 0 || getrlimit(RLIMIT_AS, &space) != 0) return false;
  // A limit the helper was started under stays.
  const uint64_t wanted = memoryBytes > UINT64_MAX - now ? UINT64_MAX : now + memoryBytes;
  space.rlim_cur = space.rlim_max == RLIM_INFINITY ? wanted : std::min<uint64_t>(wanted, space.rlim_max);
  // Setting the hard limit equal to the soft one means the helper cannot raise its address space
  // again. For example, 100 MB in use plus 500 MB under an inherited 400 MB hard limit gives 400
  // MB.
  space.rlim_max = space.rlim_cur;
  if (setrlimit(RLIMIT_AS, &space) != 0) return false;
#else
  (void)memoryBytes;
#endif
  return true;
}

bool RaiseHelperCpuLimit(unsigned cpuSeconds) {
  rlimit cpu{};
  if (getrlimit(RLIMIT_CPU, &cpu) != 0) return false;
  // The second before the hard limit is the soft one's at most.
  const rlim_t wanted = cpu.rlim_max == RLIM_INFINITY ? cpuSeconds : std::min<rlim_t>(cpuSeconds, cpu.rlim_max - 1);
  // The limit is never lowered: an unlimited soft limit, or a request at or below the current one,
  // returns true unchanged.
  if (cpu.rlim_cur == RLIM_INFINITY || wanted <= cpu.rlim_cur) return true;
  cpu.rlim_cur = wanted;
  return setrlimit(RLIMIT_CPU, &cpu) == 0;
}

std::string HelperEndingText(const CHelperProcess::SEnding& ending) {
  if (ending.exited) return ending.status == 0 ? "" : "ended with status " + std::to_string(ending.status);
  // SIGXCPU comes from the soft limit; a kill at the hard limit arrives as SIGKILL and is named by
  // strsignal like any other signal.
  if (ending.status == SIGXCPU) return "took more processor time than it may";
  // strsignal may return null, hence the "signal N" fallback.
  const char* name = strsignal(ending.status);
  return "crashed (" + std::string(name ? name : "signal " + std::to_string(ending.status)) + ")";
}
