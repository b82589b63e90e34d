// A folder post-processed by the real program: its map, Plexon and list
// outputs, and the settings it saves, reach the disk before they take their
// names; a sync that fails leaves the earlier output.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "postprocessing/RecentFiles.h"
#include "tests/postprocessing/PlantedRecording.h"
#include "tests/support/Files.h"
#include "tests/support/RunProgram.h"
#include "tests/support/SyncRecord.h"
#include "tests/support/TempDir.h"

namespace {

// Each test gets its own program home and input, output and log folders; SetUp plants a recording,
// makes the workspace the only recent one in the settings, and puts earlier outputs in place so a
// test can see whether they were replaced.
class FolderRunOnDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    planted::WriteRecording(in.File("rec.map"), {1200, 2249, 3333, 4800}, 24);
    ASSERT_TRUE(planted::WriteWorkspace(home.File("job.ini"), out.Path(), "Elec1"));
    CRecentFiles recent(10);
    recent.AddToFront(home.File("job.ini"));
    ASSERT_EQ(recent.Write(home.File("Sorvale.ini"), "Post Processing Recent Workspaces"), 1);
    // Earlier outputs under the names.
    WriteFileText(out.File("recPost.map"), "earlier\n");
    WriteFileText(out.File("recPost.plx"), "earlier\n");
  }

  // An empty failSyncOf makes no sync fail; emptying DISPLAY and WAYLAND_DISPLAY keeps the program
  // from opening a window.
  SProgramRun Run(const std::string& failSyncOf = "") {
    std::map<std::string, std::string> env = CSyncRecord::Environment(log.File("sync.log"), failSyncOf);
    env.insert({{"SORVALE_HOME", home.Path()}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}});
    return RunProgram(SorvaleBinary(), {in.Path() + "/"}, env, 60);
  }

  CScopedProgramHome home;
  CTempDir in, out, log;
};

}  // namespace

TEST_F(FolderRunOnDisk, OutputsAreSyncedBeforeTheirNamesAndTheirFolderAfter) {
  const SProgramRun run = Run();
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  const CSyncRecord record(log.File("sync.log"));
  // Every file in the output folder is checked, so each output must have replaced its earlier copy
  // and have been synced per the log.
  for (const auto& [name, bytes] : FolderContents(out.Path())) {
    EXPECT_NE(bytes, "earlier\n") << name;
    EXPECT_EQ(record.WhyNotDurable(out.File(name)), "") << record.Text();
  }
  EXPECT_EQ(record.NamesNotDurable(), std::vector<std::string>{}) << record.Text();
}

TEST_F(FolderRunOnDisk, AFailedSyncFailsTheOutputAndKeepsTheEarlierFile) {
  // The sync that fails is picked by this path piece; afterwards recPost.map must still hold its
  // earlier text, and no dot-named file may be left in the output folder.
  const SProgramRun run = Run("/.recPost.map.");
  EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
  EXPECT_EQ(ReadFileText(out.File("recPost.map")), "earlier\n");
  for (const auto& [name, bytes] : FolderContents(out.Path())) EXPECT_NE(name.front(), '.') << "left behind: " << name;
}
