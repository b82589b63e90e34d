// Batch outputs of the real program reach the disk before they take their
// names: each written file is synced under its temporary name, renamed, and
// its folder synced; a sync that fails leaves the earlier file and no name,
// also one made while a large output is still being written.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/Files.h"
#include "tests/support/RunProgram.h"
#include "tests/support/SyncRecord.h"
#include "tests/support/TempDir.h"

namespace {

class OutputsReachTheDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(dir.File("out"));
    const SProgramRun made =
        RunProgram(MakeRecordingBinary(), {dir.File("a.map"), "--channels", "2", "--seconds", "0.05"});
    ASSERT_EQ(made.exitCode, 0) << made.err;
  }

  SProgramRun Convert(const std::string& format, const std::string& failSyncOf = "") {
    std::map<std::string, std::string> env = CSyncRecord::Environment(dir.File("sync.log"), failSyncOf);
    env["SORVALE_HOME"] = dir.File("home");
    return RunProgram(SorvaleBinary(), {"=" + dir.File("a.map") + "=" + format + "=" + dir.File("out") + "="}, env);
  }

  CTempDir dir;
};

}  // namespace

TEST_F(OutputsReachTheDisk, EveryBatchOutputIsSyncedBeforeItsNameAndItsFolderAfter) {
  for (const char* format : {"Text", "BinMatrix", "TxtMatrix", "Matlab"}) {
    SCOPED_TRACE(format);
    std::filesystem::remove(dir.File("sync.log"));
    // Earlier outputs under the names: each is replaced.
    for (const char* name : {"a.txt", "aStream.txt", "a.mtc", "m.txt", "a.mat"})
      WriteFileText(dir.File("out/") + name, "earlier\n");
    const SProgramRun run = Convert(format);
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    const CSyncRecord record(dir.File("sync.log"));
    size_t made = 0;
    for (const auto& [name, bytes] : FolderContents(dir.File("out"))) {
      if (bytes == "earlier\n") continue;
      ++made;
      EXPECT_EQ(record.WhyNotDurable(dir.File("out/") + name), "") << record.Text();
    }
    EXPECT_GE(made, 1u);
    // The program's settings, saved in the same run, go the same way.
    EXPECT_EQ(record.NamesNotDurable(), std::vector<std::string>{}) << record.Text();
  }
}

TEST_F(OutputsReachTheDisk, AFailedSyncFailsTheOutputAndKeepsTheEarlierFile) {
  struct SCase {
    const char* format;
    const char* output;
  };
  for (const SCase c : {SCase{"Text", "a.txt"}, SCase{"BinMatrix", "a.mtc"}, SCase{"Matlab", "a.mat"}}) {
    SCOPED_TRACE(c.format);
    std::filesystem::remove_all(dir.File("out"));
    std::filesystem::create_directories(dir.File("out"));
    const std::string output = dir.File("out/") + c.output;
    WriteFileText(output, "earlier\n");
    // The output's data fail to reach the disk under its temporary name.
    const SProgramRun run = Convert(c.format, std::string("/.") + c.output + ".");
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    EXPECT_NE(run.out.find("(" + output + ")"), std::string::npos) << run.out;
    EXPECT_EQ(ReadFileText(output), "earlier\n");
    for (const auto& [name, bytes] : FolderContents(dir.File("out")))
      EXPECT_NE(name.front(), '.') << "left behind: " << name;
  }
}

// A large output is synced in the background while it is written; the first
// of those syncs failing (an error the disk reports once) fails the output
// though its final sync succeeds.
TEST_F(OutputsReachTheDisk, AFailedSyncWhileALargeOutputIsWrittenFailsIt) {
  // About 11 MB of text: several megabytes are synced before the last.
  ASSERT_EQ(RunProgram(MakeRecordingBinary(), {dir.File("big.map"), "--channels", "16", "--seconds", "2.2",
                                               "--rate-khz", "44"})
                .exitCode,
            0);
  const std::string output = dir.File("out/big.txt");
  WriteFileText(output, "earlier\n");
  const std::map<std::string, std::string> env = {{"SORVALE_HOME", dir.File("home")},
                                                  {"LD_PRELOAD", CallFailureLibrary()},
                                                  {"SORVALE_FAIL_CALL", "fdatasync"},
                                                  {"SORVALE_FAIL_AT", "1"},
                                                  {"SORVALE_FAIL_UNDER", "/.big.txt."},
                                                  {"SORVALE_FAIL_MARK", dir.File("mark")}};
  const SProgramRun run =
      RunProgram(SorvaleBinary(), {"=" + dir.File("big.map") + "=Text=" + dir.File("out") + "="}, env);
  ASSERT_TRUE(std::filesystem::exists(dir.File("mark")));
  EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
  EXPECT_NE(run.out.find("(" + output + ")"), std::string::npos) << run.out;
  EXPECT_EQ(ReadFileText(output), "earlier\n");
  for (const auto& [name, bytes] : FolderContents(dir.File("out")))
    EXPECT_NE(name.front(), '.') << "left behind: " << name;
}
