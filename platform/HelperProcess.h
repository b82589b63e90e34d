#pragma once

// A helper process: this program's own executable (/proc/self/exe, never
// found through a path or a shell) started with the arguments its caller
// gives, its standard streams on /dev/null, no other descriptor of ours
// but the near end of a socket on which it talks back (descriptor 3 in the
// helper), in the root folder (paths given to it must be absolute). The helper bounds itself (HelperLimits) before it reads anything;
// it dies with its parent.

#include <sys/types.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

// The descriptor a helper talks back on.
inline constexpr int kHelperChannelFd = 3;

class CHelperProcess {
 public:
  CHelperProcess() = default;
  // Kills a helper still running and waits for it.
  ~CHelperProcess();
  CHelperProcess(const CHelperProcess&) = delete;
  CHelperProcess& operator=(const CHelperProcess&) = delete;

  // Starts the helper with these arguments after the program's name; in a
  // build with AddressSanitizer, its allocations above memoryBytes fail as
  // they do under the limit of other builds. False, with why, when it
  // cannot be started.
  bool Start(const std::vector<std::string>& arguments, uint64_t memoryBytes, std::string& why);
  // Our end of the helper's socket (-1 before Start).
  int Channel() const { return m_channel; }
  // Ends the helper at once; safe from any thread, and after it has ended.
  void Kill();
  // The processor time the helper has used so far, in nanoseconds; -1 when
  // it is not running or cannot be asked.
  int64_t ProcessorNanoseconds();

  struct SEnding {
    bool exited = false;  // with a status, not by a signal
    int status = 0;       // exit status, or the signal
  };
  // Waits for the helper to end (killing it first when kill is set); once
  // it has ended, how it did.
  SEnding Wait(bool kill);

 private:
  std::mutex m_mutex;
  pid_t m_pid = -1;  // until reaped
  SEnding m_ending;  // once reaped
  int m_channel = -1;
};

// In the helper, before it reads anything: no core file, at most cpuSeconds
// of processor time (then SIGXCPU), which RaiseHelperCpuLimit may raise up
// to cpuCeilingSeconds (SIGKILL a second after the ceiling in any case), an
// address space of at most memoryBytes above what it has now (or the limit
// it was started under, when lower), death with the parent (which must be
// parentPid, else it ends here). False when a limit cannot be set.
bool HelperLimits(pid_t parentPid, unsigned cpuSeconds, unsigned cpuCeilingSeconds, uint64_t memoryBytes);
// In the helper: its processor time may now reach cpuSeconds, never past
// the ceiling it was bound to, and never less than it had. False when the
// limit cannot be set.
bool RaiseHelperCpuLimit(unsigned cpuSeconds);

// What a helper's ending was, for a message ("crashed (Segmentation
// fault)"); "" for a plain exit with status 0.
std::string HelperEndingText(const CHelperProcess::SEnding& ending);
