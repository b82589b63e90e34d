// Post-processing a folder end to end through the program: generated
// recordings with planted spikes, a workspace in the program settings,
// outputs read back through the recording model and the PLX reader.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/Profile.h"
#include "postprocessing/ConversionWorkspace.h"
#include "postprocessing/RecentFiles.h"
#include "tests/filters/support/MapBlocks.h"
#include "tests/postprocessing/PlantedRecording.h"
#include "tests/support/Files.h"
#include "tests/support/MapFileBuilder.h"
#include "tests/support/PlxReader.h"
#include "tests/support/RunProgram.h"
#include "tests/support/ScopedTmpfs.h"
#include "tests/support/TempDir.h"

using namespace mapbuild;

namespace {

using planted::kBlock;
using planted::kSource;
using planted::WriteRecording;
constexpr uint16_t kSpikeChannel = 10002;  // the first new channel above the recording's channels

// The workspace of the run, made the most recent one of the program settings.
void WriteWorkspace(const CScopedProgramHome& home, const std::string& outputFolder, const std::string& channelName) {
  ASSERT_TRUE(planted::WriteWorkspace(home.File("job.ini"), outputFolder, channelName));
  CRecentFiles recent(10);
  recent.AddToFront(home.File("job.ini"));
  ASSERT_EQ(recent.Write(home.File("Sorvale.ini"), "Post Processing Recent Workspaces"), 1);
}

SProgramRun RunFolder(const CScopedProgramHome& home, const std::string& folder) {
  // Without a display the folder runs unattended.
  return RunProgram(SorvaleBinary(), {folder + "/"},
                    {{"SORVALE_HOME", home.Path()}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}, 60);
}

TEST(FolderPostProcessing, PlantedSpikesBecomeASpikeChannelInMapAndPlexonOutputs) {
  CScopedProgramHome home;
  CTempDir in, out;
  const std::vector<uint32_t> planted = {1200, 2249, 3333, 4800};
  WriteRecording(in.File("rec.map"), planted, 24);
  WriteWorkspace(home, out.Path(), "Elec1");

  const SProgramRun run = RunFolder(home, in.Path());
  ASSERT_EQ(run.exitCode, 0) << run.err << run.out;

  std::vector<mapblocks::SBlock> spikes;
  size_t continuousSamples = 0;
  for (const mapblocks::SBlock& b : mapblocks::ReadBlocks(out.File("recPost.map"))) {
    if (b.id == kSpikeChannel) spikes.push_back(b);
    if (b.id == kSource) continuousSamples += b.samples.size();
  }
  ASSERT_EQ(spikes.size(), planted.size());
  for (size_t i = 0; i < planted.size(); ++i) {
    EXPECT_EQ(spikes[i].timeStamp, planted[i]);
    EXPECT_EQ(spikes[i].unit, 0);  // no online detections mapped: unsorted
    ASSERT_EQ(spikes[i].samples.size(), 30u);  // 10 before, 20 from the crossing
    EXPECT_EQ(spikes[i].samples[11], 3000);
  }
  EXPECT_EQ(continuousSamples, 24u * kBlock);

  const SPlxFile plx = ReadPlx(ReadFileBytes(out.File("recPost.plx")));
  ASSERT_TRUE(plx.wellFormed);
  size_t plxSpikes = 0;
  for (const SPlxFile::SBlock& b : plx.blocks) plxSpikes += b.type == 1 ? 1 : 0;
  EXPECT_EQ(plxSpikes, planted.size());

  const std::string log = ReadFileText(home.File("ConvertLog.txt"));
  EXPECT_EQ(log.rfind("Convert Log File\nDate ", 0), 0u);
  EXPECT_EQ(log.find("Channel "), std::string::npos);  // the workspace matches
}

// Spikes that an online detection confirms take its unit; the others stay unsorted.
TEST(FolderPostProcessing, OnlineDetectionsGiveTheSpikesTheirUnits) {
  CScopedProgramHome home;
  CTempDir in, out;
  const std::vector<uint32_t> planted = {1200, 2249, 3333, 4800};
  WriteRecording(in.File("rec.map"), planted, 24, {2249, 4800});
  WriteWorkspace(home, out.Path(), "Elec1");
  const SProgramRun run = RunFolder(home, in.Path());
  ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
  std::vector<std::pair<uint32_t, int>> units;
  for (const mapblocks::SBlock& b : mapblocks::ReadBlocks(out.File("recPost.map")))
    if (b.id == kSpikeChannel) units.push_back({b.timeStamp, b.unit});
  EXPECT_EQ(units, (std::vector<std::pair<uint32_t, int>>{{1200, 0}, {2249, 1}, {3333, 0}, {4800, 1}}));

  const SPlxFile plx = ReadPlx(ReadFileBytes(out.File("recPost.plx")));
  ASSERT_TRUE(plx.wellFormed);
  std::vector<int> plxUnits;
  for (const SPlxFile::SBlock& b : plx.blocks)
    if (b.type == 1) plxUnits.push_back(b.unit);
  EXPECT_EQ(plxUnits, (std::vector<int>{0, 1, 0, 1}));
}

TEST(FolderPostProcessing, MismatchingWorkspaceIsLoggedAndNothingRuns) {
  CScopedProgramHome home;
  CTempDir in, out;
  WriteRecording(in.File("rec.map"), {1200}, 8);
  WriteWorkspace(home, out.Path(), "Other");
  const SProgramRun run = RunFolder(home, in.Path());
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("does not match"), std::string::npos) << run.err;
  const std::string log = ReadFileText(home.File("ConvertLog.txt"));
  EXPECT_NE(log.find("Channel 10001 - Original name in template Other           and the original name in map file "
                     "is Elec1          \n"),
            std::string::npos)
      << log;
  EXPECT_FALSE(FileExists(out.File("recPost.map")));
}

TEST(FolderPostProcessing, FoldersThatCannotBeProcessedFailWithAMessage) {
  CScopedProgramHome home;
  CTempDir in, out;
  WriteWorkspace(home, out.Path(), "Elec1");
  struct SCase {
    const char* what;
    std::string folder;
    const char* message;
  };
  CTempDir empty, damaged;
  WriteFileText(damaged.File("bad.map"), "");
  WriteFileText(damaged.File("list.lsm"), "bad.map\nmissing.map\n");
  const SCase cases[] = {
      {"no map files", empty.Path(), "No map files found"},
      {"missing folder", empty.File("absent"), "does not exist"},
      {"damaged recording", damaged.Path(), "bad.map"},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    const SProgramRun run = RunFolder(home, c.folder);
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
}

TEST(FolderPostProcessing, FullDiskFailsAndSaysSo) {
  CScopedTmpfs disk(64 * 1024, false);
  if (!disk.Mounted()) GTEST_SKIP() << disk.Problem();
  CScopedProgramHome home;
  CTempDir in;
  WriteRecording(in.File("rec.map"), {1200, 30000}, 400);  // 200 KB of samples
  WriteWorkspace(home, disk.Path(), "Elec1");
  const SProgramRun run = RunFolder(home, in.Path());
  EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
  EXPECT_NE(run.err.find("could not be written whole"), std::string::npos) << run.err;
  EXPECT_EQ(run.out.find("written"), std::string::npos) << run.out;
}

}  // namespace
