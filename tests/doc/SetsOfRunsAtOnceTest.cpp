// Two splits of recordings of one base name into one folder at once: the
// sets they name never interleave. One split stalls at the first rename of
// its set (a slow disk) while the other reaches its naming; afterwards the
// folder holds one split's set whole (its pieces and its list, byte for byte
// what that split makes alone) and nothing of the other, and both said what
// they made.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "app/SorvaleMessages.h"
#include "tests/doc/DocFixture.h"
#include "tests/doc/EngineReadBack.h"
#include "tests/doc/SplitHost.h"
#include "tests/support/CallFailures.h"
#include "tests/support/Files.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

namespace {

// Splits rec.map of so many blocks into folder (Yes to replacing the pieces
// of an earlier split); its report lines.
std::vector<std::string> Split(int blocks, const std::string& folder) {
  SDocRun run(BuildEngineRecording(blocks));
  if (!run.opened) return {"the recording did not open"};
  CSplitHost host;
  AttachHost(run.doc, host);
  run.shell.QueueChoice(folder);
  run.shell.QueueAnswer(eAnswerYes);
  run.doc.OnCommand(ID_SPLIT_CONVERT);
  if (!run.StepUntilIdle(1000000)) return {"the split did not end"};
  std::filesystem::current_path(std::filesystem::temp_directory_path());  // the chooser went into the run's folder
  return run.shell.reportLines;
}

constexpr int kLongSplit = 7500;   // four pieces of 1 MB at most
constexpr int kShortSplit = 4000;  // two

bool WaitFor(const std::string& path, int seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!FileExists(path)) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// The folder's files with the folder's own path in their text made
// "FOLDER" (the lists name their pieces by path).
std::map<std::string, std::string> Contents(const std::string& folder) {
  std::map<std::string, std::string> contents;
  for (auto [name, text] : FolderContents(folder)) {
    for (size_t at = text.find(folder); at != std::string::npos; at = text.find(folder, at))
      text.replace(at, folder.size(), "FOLDER");
    contents[name] = text;
  }
  return contents;
}

}  // namespace

// Run by the test below in a child: the split, its lines on standard output.
TEST(SetsOfRunsAtOnce, DISABLED_SplitInAChild) {
  const char* blocks = std::getenv("SORVALE_SPLIT_BLOCKS");
  const char* folder = std::getenv("SORVALE_TABLE_FOLDER");
  if (!blocks || !folder) GTEST_SKIP() << "run by SetsOfRunsAtOnce.TwoSplitsIntoOneFolderLeaveOneSetWhole";
  for (const std::string& line : Split(std::atoi(blocks), folder)) std::printf("REPORT:%s\n", line.c_str());
}

TEST(SetsOfRunsAtOnce, TwoSplitsIntoOneFolderLeaveOneSetWhole) {
  CTempDir dir;
  const std::string out = dir.File("out");
  std::filesystem::create_directory(out);
  // What each split makes alone.
  Split(kLongSplit, out);
  const std::map<std::string, std::string> longSet = Contents(out);
  std::filesystem::remove_all(out);
  std::filesystem::create_directory(out);
  Split(kShortSplit, out);
  const std::map<std::string, std::string> shortSet = Contents(out);
  // Pieces, each a map and a Plexon file, and the list: more of the long one.
  ASSERT_GE(shortSet.size(), 5u);
  ASSERT_GT(longSet.size(), shortSet.size());

  // One split stalls at the first rename of its set until "go"; the other
  // is let go on once it has written its list, and "go" follows half a
  // second later. Interleaved, the short set's names would leave the long
  // set's last pieces beside the short set's list; the one named second
  // replaces the set the first named, all of it.
  std::error_code error;
  const std::string self = std::filesystem::read_symlink("/proc/self/exe", error).string();
  const std::vector<std::string> args = {"--gtest_also_run_disabled_tests",
                                         "--gtest_filter=SetsOfRunsAtOnce.DISABLED_SplitInAChild"};
  for (const int stalling : {kShortSplit, kLongSplit}) {
    const int other = stalling == kShortSplit ? kLongSplit : kShortSplit;
    SCOPED_TRACE(stalling == kShortSplit ? "the short split stalls" : "the long split stalls");
    std::filesystem::remove_all(out);
    std::filesystem::create_directory(out);
    const std::string go = dir.File("go"), stalled = dir.File("stalled"), listed = dir.File("listed");
    for (const std::string& mark : {go, stalled, listed}) std::filesystem::remove(mark, error);
    auto child = [&](int blocks, std::map<std::string, std::string> fault) {
      fault["LD_PRELOAD"] = CallFailureLibrary();
      fault["SORVALE_FAIL_AT"] = "1";
      fault["SORVALE_SPLIT_BLOCKS"] = std::to_string(blocks);
      fault["SORVALE_TABLE_FOLDER"] = out;
      return fault;
    };
    const auto stallingRun = child(stalling, {{"SORVALE_FAIL_CALL", "rename"},
                                              {"SORVALE_FAIL_UNDER", out},
                                              {"SORVALE_FAIL_MARK", stalled},
                                              {"SORVALE_STALL_UNTIL", go}});
    const auto otherRun = child(other, {{"SORVALE_FAIL_CALL", "fdatasync"},
                                        {"SORVALE_FAIL_UNDER", out + "/.iec"},
                                        {"SORVALE_FAIL_MARK", listed},
                                        {"SORVALE_STALL_UNTIL", dir.Path()}});
    SProgramRun otherOne;
    const SProgramRun stallingOne = RunProgram(self, args, stallingRun, 120, [&](int) {
      if (!WaitFor(stalled, 60)) {
        WriteFileText(go, "");
        return;
      }
      otherOne = RunProgram(self, args, otherRun, 120, [&](int) {
        WaitFor(listed, 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        WriteFileText(go, "");
      });
    });
    ASSERT_EQ(stallingOne.exitCode, 0) << stallingOne.out << stallingOne.err;
    ASSERT_EQ(otherOne.exitCode, 0) << otherOne.out << otherOne.err;
    EXPECT_TRUE(FileExists(stalled));
    EXPECT_TRUE(FileExists(listed));
    const std::map<std::string, std::string> after = Contents(out);
    EXPECT_TRUE(after == longSet || after == shortSet) << ::testing::PrintToString(after);
    // Each said it made its pieces.
    for (const SProgramRun* run : std::vector<const SProgramRun*>{&stallingOne, &otherOne})
      EXPECT_NE(run->out.find(")Plexon and Corvent data files\n"), std::string::npos) << run->out;
  }
}
