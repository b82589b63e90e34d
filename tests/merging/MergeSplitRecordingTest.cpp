// A recording split in two files, merged one after another: the second part
// follows the first at the entered gap, read back through the recording model.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "merging/MergeRun.h"
#include "platform/ShellServices.h"
#include "tests/filters/support/MapBlocks.h"
#include "tests/support/Files.h"
#include "tests/support/MapFileBuilder.h"
#include "tests/support/TempDir.h"

namespace {

constexpr int kItem = 100;   // samples per item, 5 ms at 20 kHz
constexpr int kBlocks = 10;  // blocks per part
constexpr double kRateHz = 20000.0;

// Part `part` of the recording: channel 10001 at 20 kHz whose sample at time
// stamp t holds t; each part's first block starts with the marker -555 (no
// words), the others carry the control item -882 (two words) first. The
// length word of block `damaged` is made odd (no record has that length).
std::string SavePart(const std::string& path, int part, int damaged = -1) {
  mapbuild::CMapFileBuilder b;
  const double first = part * kBlocks * kItem / kRateHz;
  b.Header({.appVersion = 60, .startTime = first, .endTime = first + (kBlocks * kItem - 1) / kRateHz, .mapFormat = 3});
  b.System({.boards = 1, .groups = 0});
  b.Board({.channelRecords = 1, .analogIn = 1});
  mapbuild::SChannelFields channel = mapbuild::Continuous(10001, "Elec1", kItem + 2);
  channel.rateKHz = 20.0f;
  b.Channel(channel);
  for (int k = 0; k < kBlocks; ++k) {
    const uint32_t stamp = uint32_t((part * kBlocks + k) * kItem);
    std::vector<int16_t> samples(kItem);
    for (int i = 0; i < kItem; ++i) samples[size_t(i)] = int16_t(stamp + uint32_t(i));
    mapbuild::CBoardItems items;
    if (k == 0) {
      items.Code(-555);
    } else {
      items.Code(-882, {0, 0});
    }
    const int64_t at = b.BoardData(1, items.Analog(10001, samples, stamp));
    if (k == damaged) {
      // Odd, and no type: no record is.
      b.PatchU16(at, static_cast<uint16_t>(6 + 2 * (3 + kItem + 3) - 1));
      b.PatchU8(at + 2, 0);
    }
  }
  b.EndMark();
  b.Save(path);
  return path;
}

// Merges the rows into <folder>/merged.map one after another, to the end.
void MergeOneAfterAnother(CMergeRun& run, const std::string& folder) {
  SMergeSettings settings;
  settings.m_sOutputFolder = folder;
  settings.m_sOutputFile = "merged";
  settings.m_eMode = EMergeMode::eConsecutive;
  ASSERT_TRUE(run.Start(settings));
  for (int tick = 0; tick < 50000 && run.IsRunning(); ++tick) run.OnTimer();
  ASSERT_FALSE(run.IsRunning());
}

}  // namespace

TEST(MergeSplitRecording, SecondPartFollowsTheFirstAtTheEnteredGap) {
  struct SCase {
    double gap;         // s, entered for the second part
    uint32_t secondAt;  // merged time stamp of the second part's first sample
  } cases[] = {
      // Gap 0: one sample after the first part's last (time stamp 999).
      {0.0, 1000},
      // 2.5 s: the search starts one sample before 999 + 2.5 s x 20 kHz and
      // the first candidate fits.
      {2.5, 999 + 50000 - 1},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.gap);
    CTempDir dir;
    std::vector<SDataFileInfo> rows(2);
    rows[0].m_sPath = SavePart(dir.File("List0001.map"), 0);
    rows[1].m_sPath = SavePart(dir.File("List0002.map"), 1);
    rows[1].m_dEnteredShift = c.gap;
    CScriptedShell shell;
    CMergeRun run(rows, shell);
    ASSERT_NO_FATAL_FAILURE(MergeOneAfterAnother(run, dir.Path()));
    ASSERT_EQ(run.GetStatusText(), "Done");
    EXPECT_DOUBLE_EQ(rows[1].m_dStartTime, kBlocks * kItem / kRateHz);  // the second part's first sample

    // Every block of the merged file, by the program's reader: the first
    // part keeps its time stamps, the second is moved as a whole.
    std::vector<uint32_t> stamps;
    std::map<uint32_t, int16_t> samples;
    for (const mapblocks::SBlock& b : mapblocks::ReadBlocks(dir.File("merged.map"))) {
      ASSERT_EQ(b.id, 10001);
      stamps.push_back(b.timeStamp);
      for (size_t i = 0; i < b.samples.size(); ++i) samples[b.timeStamp + uint32_t(i)] = b.samples[i];
    }
    ASSERT_EQ(stamps.size(), size_t(2 * kBlocks));
    for (int k = 0; k < 2 * kBlocks; ++k) {
      const uint32_t expected = k < kBlocks ? uint32_t(k * kItem) : c.secondAt + uint32_t((k - kBlocks) * kItem);
      EXPECT_EQ(stamps[size_t(k)], expected) << "block " << k;
    }
    ASSERT_EQ(samples.size(), size_t(2 * kBlocks * kItem));  // no block overlaps another
    for (const auto& [t, v] : samples) {
      const uint32_t source = t < c.secondAt ? t : t - c.secondAt + kBlocks * kItem;
      ASSERT_EQ(v, int16_t(source)) << t;
    }
  }
}

TEST(MergeSplitRecording, DamagedBlockOfAPartIsPassedOverAndTheMergeSaysItIsIncomplete) {
  CTempDir dir;
  std::vector<SDataFileInfo> rows(2);
  rows[0].m_sPath = SavePart(dir.File("List0001.map"), 0, 2);  // samples 200 to 299
  rows[1].m_sPath = SavePart(dir.File("List0002.map"), 1);
  CScriptedShell shell;
  CMergeRun run(rows, shell);
  ASSERT_NO_FATAL_FAILURE(MergeOneAfterAnother(run, dir.Path()));
  EXPECT_EQ(run.GetStatusText(), "Incomplete");
  ASSERT_EQ(shell.prompts.size(), 1u);
  EXPECT_EQ(shell.prompts[0].text,
            "(" + rows[0].m_sPath + ")Output incomplete: the input file is corrupted, damaged records were skipped\n");

  std::map<uint32_t, int16_t> samples;
  for (const mapblocks::SBlock& b : mapblocks::ReadBlocks(dir.File("merged.map")))
    for (size_t i = 0; i < b.samples.size(); ++i) samples[b.timeStamp + uint32_t(i)] = b.samples[i];
  EXPECT_EQ(samples.size(), size_t((2 * kBlocks - 1) * kItem));  // every block but the damaged one
  for (const auto& [t, v] : samples) {
    EXPECT_TRUE(t < 200 || t >= 300) << t;
    ASSERT_EQ(v, int16_t(t)) << t;
  }
}

// The two sound parts of a recording split by an independent generator: the
// second begins with an erase item stamped just before its first block,
// which belongs to it. The merge is whole.
TEST(MergeSplitRecording, PartsOfAnotherWriterMergeWhole) {
  CTempDir dir;
  std::vector<SDataFileInfo> rows(2);
  rows[0].m_sPath = ReproFixturePath("damage/list_clean_erase_before_first_block/List0001.map");
  rows[1].m_sPath = ReproFixturePath("damage/list_clean_erase_before_first_block/List0002.map");
  CScriptedShell shell;
  CMergeRun run(rows, shell);
  ASSERT_NO_FATAL_FAILURE(MergeOneAfterAnother(run, dir.Path()));
  EXPECT_EQ(run.GetStatusText(), "Done");
  EXPECT_TRUE(shell.prompts.empty());
}
