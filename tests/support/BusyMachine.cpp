/*
 * Starts cores + extra spinning child processes and kills and reaps them when it is destroyed.
 */
#include "tests/support/BusyMachine.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

CBusyMachine::CBusyMachine(unsigned extra) {
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  for (unsigned i = 0; i < cores + extra; ++i) {
    const pid_t pid = fork();
    if (pid == 0) {
      // The kernel kills the spinner if the test process dies without running the destructor.
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      volatile unsigned long spin = 0;
      for (;;) spin = spin + 1;
    }
    // A failed fork is skipped, so Processes() can be fewer than requested.
    if (pid > 0) m_pids.push_back(pid);
  }
}

CBusyMachine::~CBusyMachine() {
  for (const pid_t pid : m_pids) kill(pid, SIGKILL);
  // Waiting reaps the killed children so none stay as zombies.
  for (const pid_t pid : m_pids) waitpid(pid, nullptr, 0);
}
