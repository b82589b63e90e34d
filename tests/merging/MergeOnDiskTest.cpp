// A merge that replaces an earlier merged file: the merged files reach the
// disk before they take their names, and a sync that fails leaves the
// earlier file as it was. The merge runs as the Merging dialog's Start runs it, in a
// process of its own (this test program started again) under the preloaded
// sync recorder.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "merging/DlgMerging.h"
#include "platform/Paths.h"
#include "platform/ShellServices.h"
#include "platform/window/HeadlessEventLoop.h"
#include "tests/filters/support/MapBlocks.h"
#include "tests/support/Files.h"
#include "tests/support/RunProgram.h"
#include "tests/support/SyncRecord.h"
#include "tests/support/TempDir.h"

namespace {

constexpr const char* kChildFolder = "SORVALE_MERGE_ON_DISK_FOLDER";
size_t SampleCount(const std::string& path) {
  size_t samples = 0;
  for (const mapblocks::SBlock& b : mapblocks::ReadBlocks(path)) samples += b.samples.size();
  return samples;
}

class MergeOnDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"a.map", "b.map", "merged.map"}) {  // an earlier file under the output's name
      const SProgramRun made =
          RunProgram(MakeRecordingBinary(), {dir.File(name), "--channels", "2", "--seconds", "0.05"});
      ASSERT_EQ(made.exitCode, 0) << made.err;
    }
    earlier = ReadFileText(dir.File("merged.map"));
    samples = SampleCount(dir.File("a.map")) + SampleCount(dir.File("b.map"));
  }

  // The merge of a.map and b.map into merged.map, one after the other,
  // in a process of its own; its report.
  SProgramRun Merge(const std::string& failSyncOf = "") {
    std::map<std::string, std::string> env = CSyncRecord::Environment(log.File("sync.log"), failSyncOf);
    env[kChildFolder] = dir.Path();
    env["SORVALE_HOME"] = home.Path();
    return RunProgram(std::filesystem::read_symlink("/proc/self/exe").string(),
                      {"--gtest_filter=MergeOnDiskChild.Merges"}, env, 120);
  }

  CTempDir dir, home, log;
  std::string earlier;
  size_t samples = 0;  // of both inputs
};

}  // namespace

// The merge itself, run by the tests below in a process of their own.
TEST(MergeOnDiskChild, Merges) {
  const char* folder = std::getenv(kChildFolder);
  if (!folder) GTEST_SKIP() << "the merge of the MergeOnDisk tests, run by them under the sync recorder";
  CScriptedShell shell;
  shell.QueueAnswer(eAnswerYes);  // the files under the output's name are replaced
  CScopedShell scope(shell);
  CHeadlessEventLoop loop;
  CDlgMerging dialog(loop, shell);
  dialog.m_sOutputFolder = folder;
  dialog.m_sOutputFile = "merged";
  dialog.SetConsecutive();
  dialog.m_sInputFolder = folder;
  ASSERT_EQ(dialog.AddMergeRow(JoinPath(folder, "a.map")), 1);
  ASSERT_EQ(dialog.AddMergeRow(JoinPath(folder, "b.map")), 1);
  dialog.OnCommand(CDlgMerging::kStartStop);
  for (int tick = 0; tick < 100000 && dialog.Run().IsRunning(); ++tick) dialog.OnTimer(CDlgMerging::kMergeTimer);
  for (const CScriptedShell::SPrompt& prompt : shell.prompts)
    std::printf("prompt: %s: %s\n", prompt.caption.c_str(), prompt.text.c_str());
  std::printf("status: %s\n", dialog.Run().GetStatusText().c_str());
}

TEST_F(MergeOnDisk, MergedFilesAreSyncedBeforeTheirNamesAndTheirFolderAfter) {
  const SProgramRun run = Merge();
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  ASSERT_NE(run.out.find("status: Done\n"), std::string::npos) << run.out;
  EXPECT_EQ(SampleCount(dir.File("merged.map")), samples);
  const CSyncRecord record(log.File("sync.log"));
  EXPECT_EQ(record.WhyNotDurable(dir.File("merged.map")), "") << record.Text();
  EXPECT_EQ(record.NamesNotDurable(), std::vector<std::string>{}) << record.Text();
}

TEST_F(MergeOnDisk, AFailedSyncFailsTheMergeAndKeepsTheEarlierFile) {
  const SProgramRun run = Merge("/.merged.map.");
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(run.out.find("status: Done\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("hardware error"), std::string::npos) << run.out;
  EXPECT_EQ(ReadFileText(dir.File("merged.map")), earlier);
  for (const auto& [name, bytes] : FolderContents(dir.Path())) EXPECT_NE(name.front(), '.') << "left behind: " << name;
}
