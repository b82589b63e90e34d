/*
 * Starts a program with posix_spawn, its standard input from /dev/null and its output and errors
 * written to files in a temporary folder. It waits for the program, polling every 5 ms against a
 * deadline when a timeout is given, then reads both files back. The environment passed is the
 * caller's without the display variables and without any name env sets, followed by env's own
 * entries.
 */
#include "tests/support/RunProgram.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/Files.h"
#include "tests/support/TempDir.h"

extern char** environ;

SProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                       const std::map<std::string, std::string>& env, int timeoutSeconds,
                       const std::function<void(int pid)>& whileRunning) {
  CTempDir dir;
  std::string outPath = dir.File("out"), errPath = dir.File("err");

  std::vector<std::string> envStrings;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    std::string name = entry.substr(0, entry.find('='));
    // The caller's display stays out unless asked for: a program started
    // from a desktop terminal would otherwise open its windows.
    if (name == "DISPLAY" || name == "WAYLAND_DISPLAY") continue;
    if (!env.count(name)) envStrings.push_back(entry);
  }
  for (const auto& [name, value] : env) envStrings.push_back(name + "=" + value);

  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  // These pointers point into envStrings and the argument strings, which are not changed again
  // before the spawn, so they stay valid through it.
  for (std::string& e : envStrings) envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

  SProgramRun run;
  pid_t pid;
  // When the spawn fails there is no wait: exitCode stays -1 and timedOut stays false.
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0) {
    if (whileRunning) whileRunning(pid);
    int status = 0;
    struct rusage usage {};
    if (timeoutSeconds > 0) {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
      // With WNOHANG, wait4 gives 0 while the child still runs. On timeout the child is killed and
      // then waited for, so it is reaped and usage is filled.
      while (wait4(pid, &status, WNOHANG, &usage) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
          kill(pid, SIGKILL);
          wait4(pid, &status, 0, &usage);
          run.timedOut = true;
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    } else {
      wait4(pid, &status, 0, &usage);
    }
    // A program ended by a signal, the timeout's kill included, reports -1. On Linux, ru_maxrss is
    // in kilobytes.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.peakKiB = usage.ru_maxrss;
  }
  posix_spawn_file_actions_destroy(&actions);
  run.out = ReadFileText(outPath);
  run.err = ReadFileText(errPath);
  return run;
}

std::map<std::string, std::string> DisplayEnvironment() {
  std::map<std::string, std::string> env;
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
    if (const char* value = std::getenv(name)) env[name] = value;
  return env;
}
