#pragma once

// Runs a program (or a child of the test) once for every rename, fdatasync
// and fsync it makes on the files of one folder, each run with that one call
// failing (tests/preload/CallFailure.cpp), until a run makes no such call
// left to fail.

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/Files.h"

#include "tests/support/RunProgram.h"

namespace callfailure {

inline constexpr const char* kCalls[] = {"rename", "fdatasync", "fsync"};

struct SFault {
  std::string call;
  int at = 0;  // counted from 1
  std::map<std::string, std::string> env;  // what the run adds to its environment
  std::string mark;

  // The call failed in the run (the count was reached).
  bool Reached() const {
    std::error_code ec;
    return std::filesystem::exists(mark, ec);
  }
};

// each(fault) sets the folder up, runs with fault.env added and checks what
// it left; it is called for at = 1, 2, ... of each call until the count is
// not reached (at most limit times a call). mark: a file outside the folder.
template <class Each>
void EachInTurn(const std::string& folder, const std::string& mark, Each each, int limit = 200) {
  for (const char* call : kCalls) {
    for (int at = 1; at <= limit; ++at) {
      std::error_code ec;
      std::filesystem::remove(mark, ec);
      SFault fault{call, at,
                   {{"LD_PRELOAD", CallFailureLibrary()},
                    {"SORVALE_FAIL_CALL", call},
                    {"SORVALE_FAIL_AT", std::to_string(at)},
                    {"SORVALE_FAIL_UNDER", folder},
                    {"SORVALE_FAIL_MARK", mark}},
                   mark};
      each(fault);
      if (!fault.Reached()) break;
    }
  }
}

// Makes folder anew, holding files (name and contents).
inline void LayOut(const std::string& folder, const std::map<std::string, std::string>& files) {
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  for (const auto& [name, text] : files) WriteFileText(folder + "/" + name, text);
}

// What a folder holds after a run that replaces the set earlier with a set
// of the names given: the earlier set byte for byte, the new one (those
// names, none holding an earlier file's bytes), or anything else.
enum class ESetState { eEarlier, eNew, eMixed };
inline ESetState SetStateOf(const std::map<std::string, std::string>& after,
                            const std::map<std::string, std::string>& earlier, const std::vector<std::string>& names) {
  if (after == earlier) return ESetState::eEarlier;
  std::vector<std::string> found;
  for (const auto& [name, text] : after) {
    const auto same = earlier.find(name);
    if (same != earlier.end() && same->second == text) return ESetState::eMixed;
    found.push_back(name);
  }
  std::vector<std::string> sorted = names;
  std::sort(sorted.begin(), sorted.end());
  return found == sorted ? ESetState::eNew : ESetState::eMixed;
}

// Runs the test named (a disabled one) of this test program alone in a child
// process, with env added to its environment: for runs done inside a test
// program that need a preloaded library.
inline SProgramRun RunTestInChild(const std::string& test, const std::map<std::string, std::string>& env,
                                  int timeoutSeconds = 120) {
  std::error_code ec;
  const std::string self = std::filesystem::read_symlink("/proc/self/exe", ec).string();
  return RunProgram(self, {"--gtest_also_run_disabled_tests", "--gtest_filter=" + test}, env, timeoutSeconds);
}

}  // namespace callfailure
