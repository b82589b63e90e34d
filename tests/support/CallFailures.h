#pragma once

// Runs a program (or a child of the test) once for every rename, fdatasync
// and fsync it makes on the files of one folder, each run with that one call
// failing (tests/preload/CallFailure.cpp), until a run makes no such call
// left to fail; then again with every such call from that one on failing.

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/SetNaming.h"
#include "tests/support/Files.h"

#include "tests/support/RunProgram.h"

namespace callfailure {

inline constexpr const char* kCalls[] = {"rename", "fdatasync", "fsync"};

// The call counted fails alone, or with every such call after it (a disk
// remounted read-only, or dying).
enum class EFailing { eOnce, eOnward };

struct SFault {
  std::string call;
  int at = 0;  // counted from 1
  EFailing failing = EFailing::eOnce;
  std::map<std::string, std::string> env;  // what the run adds to its environment
  std::string mark;

  // The call failed in the run (the count was reached).
  bool Reached() const {
    std::error_code ec;
    return std::filesystem::exists(mark, ec);
  }
  // For a trace: "rename 3", "rename 3 on".
  std::string Name() const { return call + " " + std::to_string(at) + (failing == EFailing::eOnward ? " on" : ""); }
};

// each(fault) sets the folder up, runs with fault.env added and checks what
// it left; it is called for at = 1, 2, ... of each call until the count is
// not reached (at most limit times a call). mark: a file outside the folder.
template <class Each>
void EachInTurn(const std::string& folder, const std::string& mark, Each each, int limit = 200) {
  for (const EFailing failing : {EFailing::eOnce, EFailing::eOnward}) {
    for (const char* call : kCalls) {
      for (int at = 1; at <= limit; ++at) {
        std::error_code ec;
        std::filesystem::remove(mark, ec);
        SFault fault{call,
                     at,
                     failing,
                     {{"LD_PRELOAD", CallFailureLibrary()},
                      {"SORVALE_FAIL_CALL", call},
                      {"SORVALE_FAIL_AT", std::to_string(at)},
                      {"SORVALE_FAIL_UNDER", folder},
                      {"SORVALE_FAIL_MARK", mark}},
                     mark};
        if (failing == EFailing::eOnward) fault.env["SORVALE_FAIL_ONWARD"] = "1";
        each(fault);
        if (!fault.Reached()) break;
      }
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

// What a folder holds after a run that replaced the set earlier with a set of
// the names given while its calls failed (output: what the run said). It is
// whole, the earlier set or the new one; or the run's failure said the set
// could not be put back, and then says where each of its files is: every
// name holding a new file of the set and every hidden name keeping an
// earlier file is named, and the next naming in the folder puts the earlier
// set back whole. Checked here; the state it ends in (eMixed when a check
// failed).
inline ESetState ExpectSetWholeOrToldTruly(const std::string& folder, const std::map<std::string, std::string>& earlier,
                                           const std::vector<std::string>& names, const std::string& output) {
  const std::map<std::string, std::string> after = FolderContents(folder);
  const ESetState state = SetStateOf(after, earlier, names);
  const size_t told = output.find("it could not be put back: ");
  if (told == std::string::npos) {
    EXPECT_NE(state, ESetState::eMixed) << ::testing::PrintToString(after) << output;
    return state;
  }
  const std::string line = output.substr(told, output.find('\n', told) - told);
  EXPECT_NE(line.find("; the next run that writes in " + folder + " puts the earlier files back"), std::string::npos)
      << line;
  bool truthful = true;
  for (const auto& file : after) {
    const std::string& name = file.first;
    const auto same = earlier.find(name);
    const bool hidden = name[0] == '.';
    const bool isNew = !hidden && (same == earlier.end() || same->second != file.second);
    const bool keepsEarlier = hidden && std::any_of(earlier.begin(), earlier.end(), [&file](const auto& e) {
                                return file.first.rfind("." + e.first + ".earlier-", 0) == 0 && e.second == file.second;
                              });
    if ((isNew || keepsEarlier) && line.find(folder + "/" + name) == std::string::npos) {
      ADD_FAILURE() << name << " is not named in: " << line;
      truthful = false;
    }
  }
  RecoverInterruptedNamings(folder);
  EXPECT_TRUE(FolderContents(folder) == earlier) << ::testing::PrintToString(FolderContents(folder));
  return truthful && FolderContents(folder) == earlier ? ESetState::eEarlier : ESetState::eMixed;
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
