// Writer-engine conversions of built recordings through the document: new map
// files (whole and split), read back through the recording model and its
// demultiplexer.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/SorvaleDoc.h"
#include "app/SorvaleMessages.h"
#include "dialogs/SplitterOptions.h"
#include "platform/LeBytes.h"
#include "recording/BlockOutputs.h"
#include "recording/ListFile.h"
#include "tests/doc/DocFixture.h"
#include "tests/doc/EngineReadBack.h"
#include "tests/support/DiskFaults.h"
#include "tests/support/Files.h"
#include "tests/support/RecordingLoader.h"
#include "tests/support/ScopedTmpfs.h"

namespace {

struct SSplitRun {
  SSplitRun(const mapbuild::CMapFileBuilder& builder, const CDlgSplitterData& splitter) : run(builder) {
    host.splitter = splitter;
    AttachHost(run.doc, host);
    std::filesystem::create_directory(run.dir.File("out"));
  }
  SDocRun run;
  CSplitterHost host;
};

CDlgSplitterData Splitter(uint32_t sizeMB, uint32_t minutes) {
  CDlgSplitterData data;
  data.m_uSizeMB = sizeMB;
  data.m_uTimeMinutes = minutes;
  return data;
}

}  // namespace

TEST(DocEngine, MapToMapKeepsEveryChannelAndSample) {
  const mapbuild::CMapFileBuilder builder = BuildEngineRecording(200);
  SSplitRun split(builder, Splitter(0, 0));
  SDocRun& run = split.run;
  ASSERT_TRUE(run.opened);
  run.shell.QueueChoice(run.dir.File("out"));
  ASSERT_TRUE(run.doc.OnCommand(ID_SPLIT_CONVERT));
  ASSERT_TRUE(run.doc.IsWriting(EOutputFamily::eEngine));
  ASSERT_TRUE(run.StepUntilIdle());
  EXPECT_FALSE(run.doc.IsWriting(EOutputFamily::eEngine));

  const std::string piece = run.dir.File("out/rec0001.map");
  ASSERT_EQ(run.shell.reportLines, std::vector<std::string>{"(" + piece + ")Corvent data file"});
  EXPECT_FALSE(std::filesystem::exists(run.dir.File("out/rec0002.map")));

  const SLoadedRecording copy = LoadRecording(piece);
  ASSERT_TRUE(copy.opened);
  ASSERT_EQ(copy.boardCount, 1);
  for (int16_t number : {10001, 10002, 11001}) {
    const AChannel* original = run.doc.Boards()->FindChannel(number);
    const AChannel* written = copy.boards->FindChannel(number);
    ASSERT_NE(written, nullptr) << number;
    EXPECT_EQ(written->m_sName, original->m_sName);
    EXPECT_FLOAT_EQ(written->m_fRate, original->m_fRate);
  }
  const SCollectedData source = CollectBlocks(run.source);
  const SCollectedData written = CollectBlocks(piece);
  ASSERT_EQ(source.samples.size(), 2u);
  EXPECT_EQ(source.samples.at(10001).size(), 200u * kEngineItemSamples);
  EXPECT_EQ(written.samples, source.samples);
  EXPECT_EQ(written.events, source.events);
}

// A split that cannot make its files names the first one, which it would
// have written first.
TEST(DocEngine, ASplitThatCannotBeMadeNamesItsFirstFile) {
  const mapbuild::CMapFileBuilder builder = BuildEngineRecording(200);
  SSplitRun split(builder, Splitter(1, 0));
  SDocRun& run = split.run;
  ASSERT_TRUE(run.opened);
  const CUnwritableFolder locked(run.dir.File("locked"));
  if (!locked.Ready()) GTEST_SKIP() << locked.Problem();
  run.shell.QueueChoice(locked.Path());
  run.doc.OnCommand(ID_SPLIT_CONVERT);
  ASSERT_TRUE(run.StepUntilIdle());
  ASSERT_FALSE(run.shell.reportLines.empty());
  for (const std::string& line : run.shell.reportLines)
    EXPECT_EQ(line.rfind("(" + locked.Path() + "/rec0001.map)", 0), 0u) << line;
  EXPECT_TRUE(std::filesystem::is_empty(locked.Path()));
}

TEST(DocEngine, SplitPiecesTogetherHoldEverySampleOnce) {
  // 12.5 minutes at 1 kHz, about 3 MB: pieces by size and by time.
  const mapbuild::CMapFileBuilder builder = BuildEngineRecording(7500);
  struct SCase {
    uint32_t sizeMB, minutes;
    size_t minPieces;
  };
  for (const SCase c : {SCase{1, 0, 3}, SCase{0, 4, 4}}) {
    SCOPED_TRACE(std::to_string(c.sizeMB) + " MB, " + std::to_string(c.minutes) + " min");
    SSplitRun split(builder, Splitter(c.sizeMB, c.minutes));
    SDocRun& run = split.run;
    ASSERT_TRUE(run.opened);
    run.shell.QueueChoice(run.dir.File("out"));
    run.doc.OnCommand(ID_SPLIT_CONVERT);
    ASSERT_TRUE(run.StepUntilIdle(1000000));

    const SListFile list = ReadListFile(run.dir.File("out/iec0001.lsm"));
    ASSERT_EQ(list.status, EListFileStatus::eOk);
    ASSERT_GE(list.entries.size(), c.minPieces);
    EXPECT_EQ(list.entries.front(), run.dir.File("out/rec0001.map"));
    SCollectedData joined;
    for (const std::string& piece : list.entries) {
      const SCollectedData part = CollectBlocks(piece);
      for (const auto& [id, samples] : part.samples) {
        for (const auto& [ts, value] : samples) {
          EXPECT_TRUE(joined.samples[id].emplace(ts, value).second) << "sample twice: " << id << " @" << ts;
        }
      }
      for (const auto& [id, events] : part.events) {
        joined.events[id].insert(joined.events[id].end(), events.begin(), events.end());
      }
    }
    const SCollectedData source = CollectBlocks(run.source);
    ASSERT_EQ(joined.samples.size(), source.samples.size());
    for (const auto& [id, samples] : source.samples) {
      EXPECT_EQ(joined.samples[id].size(), samples.size()) << id;
      EXPECT_TRUE(joined.samples[id] == samples) << id;
    }
    EXPECT_EQ(joined.events, source.events);
    ASSERT_EQ(run.shell.reportLines.size(), 1u);
    EXPECT_EQ(run.shell.reportLines[0], "(" + list.entries.back() + ")Corvent data file");
  }
}

TEST(DocEngine, SplitOnlyWritesTheSelectedChannels) {
  SSplitRun split(BuildEngineRecording(50), Splitter(0, 0));
  SDocRun& run = split.run;
  ASSERT_TRUE(run.opened);
  run.doc.Boards()->FindChannel(10002)->m_bSelected = 0;
  run.shell.QueueChoice(run.dir.File("out"));
  run.doc.OnCommand(ID_SPLIT_CONVERT);
  ASSERT_TRUE(run.StepUntilIdle());
  const SCollectedData written = CollectBlocks(run.dir.File("out/rec0001.map"));
  EXPECT_EQ(written.samples.count(10001), 1u);
  EXPECT_EQ(written.samples.count(10002), 0u);
}

TEST(DocEngine, SplitCancelledOrRefusedConvertsNothing) {
  {
    SSplitRun split(BuildEngineRecording(5), Splitter(4, 4));
    split.host.accept = false;
    ASSERT_TRUE(split.run.opened);
    split.run.shell.QueueChoice(split.run.dir.File("out"));
    split.run.doc.OnCommand(ID_SPLIT_CONVERT);
    EXPECT_FALSE(split.run.doc.IsWriting(EOutputFamily::eEngine));
    EXPECT_TRUE(std::filesystem::is_empty(split.run.dir.File("out")));
  }
  {
    // 4001 MB is out of range: the dialog refuses it.
    SSplitRun split(BuildEngineRecording(5), Splitter(4001, 4));
    ASSERT_TRUE(split.run.opened);
    split.run.shell.QueueChoice(split.run.dir.File("out"));
    split.run.doc.OnCommand(ID_SPLIT_CONVERT);
    EXPECT_FALSE(split.run.doc.IsWriting(EOutputFamily::eEngine));
    ASSERT_EQ(split.run.shell.prompts.size(), 1u);
    EXPECT_EQ(split.run.shell.prompts[0].caption, "Splitter");
  }
}

TEST(DocEngine, AChoiceThatIsNoFolderConvertsNothing) {
  SSplitRun split(BuildEngineRecording(5), Splitter(0, 0));
  SDocRun& run = split.run;
  ASSERT_TRUE(run.opened);
  run.shell.QueueChoice(run.dir.File("nowhere"));
  run.doc.OnCommand(ID_SPLIT_CONVERT);
  EXPECT_FALSE(run.doc.IsWriting(EOutputFamily::eEngine));
  EXPECT_TRUE(run.doc.IsIdle());
  EXPECT_TRUE(run.shell.reportLines.empty());
  EXPECT_FALSE(std::filesystem::exists(run.dir.File("nowhere")));
}

TEST(DocEngine, SplitterLimits) {
  struct SCase {
    uint32_t size, minutes;
    bool ok;
  };
  for (const SCase c :
       {SCase{4, 4, true}, SCase{0, 0, true}, SCase{4000, 600, true}, SCase{4001, 4, false}, SCase{4, 601, false}}) {
    EXPECT_EQ(Splitter(c.size, c.minutes).Validate().empty(), c.ok) << c.size << " " << c.minutes;
  }
  const CDlgSplitterData defaults;
  EXPECT_EQ(defaults.m_bMapFiles, 1);
  EXPECT_EQ(defaults.m_bPlexonFiles, 0);
  EXPECT_EQ(defaults.m_bCedFiles, 0);
  EXPECT_EQ(defaults.m_uSizeMB, 4u);
  EXPECT_EQ(defaults.m_uTimeMinutes, 4u);
}

TEST(DocEngine, ScanSetsTheTimeRangeTheEngineRunsOver) {
  // Board blocks from 1000 to 9999 at 1 kHz (the master rate): the range ends
  // one sample past the last block. The header's times (1 to 10 s) let the
  // blocks handed in below lie inside the recording.
  mapbuild::CMapFileBuilder recording = BuildEngineRecording(90);
  recording.SetHeaderTimes(1.0, 10.0);
  SDocRun run(recording);
  ASSERT_TRUE(run.opened);
  EXPECT_EQ(run.doc.TimeRange().Min(), 1000u);
  EXPECT_EQ(run.doc.TimeRange().Max(), 10000u);
  // Scanned board blocks of a pass of their own add their items' times: one
  // of channel 10001 (100 samples from 3000), and one that starts with an
  // unknown negative code, which every walk reads as no words (100 samples
  // from 5000); a block stamped back before them is left out and adds none.
  {
    run.doc.Boards()->RestartPass();
    std::vector<uint8_t> alike(2 * 103, 0), unknown(2 * 104, 0), back(2 * 103, 0);
    le::PutI16(alike.data(), 0, 10001);
    le::PutU32(alike.data(), 2 * 101, 3000);
    le::PutI16(unknown.data(), 0, -7);
    le::PutI16(unknown.data(), 2, 10001);
    le::PutU32(unknown.data(), 2 * 102, 5000);
    le::PutI16(back.data(), 0, 10001);
    le::PutU32(back.data(), 2 * 101, 2000);
    run.doc.TimeRange().Set(0xFFFFFFFFu, 0);
    run.doc.ScanBoardBlock(1, SMapWords{alike.data(), 103});
    EXPECT_EQ(run.doc.TimeRange().Min(), 3000u);
    EXPECT_EQ(run.doc.TimeRange().Max(), 3100u);
    run.doc.ScanBoardBlock(1, SMapWords{unknown.data(), 104});
    EXPECT_EQ(run.doc.TimeRange().Min(), 3000u);
    EXPECT_EQ(run.doc.TimeRange().Max(), 5100u);
    run.doc.ScanBoardBlock(1, SMapWords{back.data(), 103});
    EXPECT_EQ(run.doc.TimeRange().Min(), 3000u);
    run.doc.TimeRange().Set(1000, run.doc.TimeRange().Max());
  }
  // A channel block at half the master rate counts in master samples; items
  // that reach past their block are not read.
  run.doc.SetMaxRateKHz(2.0f);
  uint8_t block[2 * 5] = {};
  le::PutU32(block, 6, 5000);  // three samples, then the time stamp
  run.doc.TrackTimeRange(10001, 5, block);
  EXPECT_EQ(run.doc.TimeRange().Max(), 10006u);
  uint8_t items[2 * 3] = {};
  le::PutI16(items, 0, 10001);
  le::PutU32(items, 2, 1);
  run.doc.ScanBoardBlock(1, SMapWords{items, 3});  // item length 102 does not fit
  EXPECT_EQ(run.doc.TimeRange().Min(), 1000u);
}

TEST(DocEngine, SplitToMapAndPlexonNamesBothAndRefusesCed) {
  CDlgSplitterData splitter = Splitter(0, 0);
  splitter.m_bPlexonFiles = 1;
  splitter.m_bCedFiles = 1;
  SSplitRun split(BuildEngineRecording(20), splitter);
  SDocRun& run = split.run;
  ASSERT_TRUE(run.opened);
  run.shell.QueueChoice(run.dir.File("out"));
  run.doc.OnCommand(ID_SPLIT_CONVERT);
  ASSERT_TRUE(run.StepUntilIdle());
  ASSERT_EQ(run.shell.reportLines.size(), 2u);
  EXPECT_NE(run.shell.reportLines[0].find("CED data files are not created"), std::string::npos);
  EXPECT_NE(run.shell.reportLines[1].find(")Plexon and Corvent data files"), std::string::npos)
      << run.shell.reportLines[1];
  EXPECT_TRUE(std::filesystem::exists(run.dir.File("out/rec0001.map")));
  EXPECT_TRUE(std::filesystem::exists(run.dir.File("out/rec0001.plx")));
  EXPECT_FALSE(std::filesystem::exists(run.dir.File("out/rec0001.smr")));
}

namespace {

// Converts the recording to one new map file; the written file's path.
std::string ConvertToOneMap(SSplitRun& split) {
  SDocRun& run = split.run;
  if (!run.opened) return "";
  run.shell.QueueChoice(run.dir.File("out"));
  run.doc.OnCommand(ID_SPLIT_CONVERT);
  if (!run.StepUntilIdle()) return "";
  return run.dir.File("out/rec0001.map");
}

}  // namespace

TEST(DocEngine, ConversionWidensTheTimeRangeOnItsOwnWalk) {
  // As after a scan that stopped early: the range ends at the first block and
  // no finished scan took any record. The conversion's walk of every block
  // carries it to the recording's end (blocks from 1000 to 1999 at the master
  // rate: one sample past them).
  SSplitRun split(BuildEngineRecording(10), Splitter(0, 0));
  ASSERT_TRUE(split.run.opened);
  split.run.doc.TimeRange().Set(split.run.doc.TimeRange().Min(), 1000);
  split.run.doc.ForgetScannedRange();
  ASSERT_FALSE(ConvertToOneMap(split).empty());
  EXPECT_EQ(split.run.doc.TimeRange().Min(), 1000u);
  EXPECT_EQ(split.run.doc.TimeRange().Max(), 2000u);
}

TEST(DocEngine, LongPausesAndAStartAtZeroKeepEveryBlock) {
  // A pause of 11,000,000 samples (3 hours at 1 kHz) is far beyond anything a
  // live clock could jump; the recording's first block may start at 0.
  struct SCase {
    uint32_t first;
    int pauseAfter;
    uint32_t pause;
  };
  for (const SCase c : {SCase{1000, 19, 11000000}, SCase{0, -1, 0}, SCase{0, 9, 11000000}}) {
    SCOPED_TRACE(::testing::Message() << "first " << c.first << ", pause " << c.pause);
    SSplitRun split(BuildEngineRecording(40, kEngineItemSamples, c.first, c.pauseAfter, c.pause), Splitter(0, 0));
    const std::string piece = ConvertToOneMap(split);
    ASSERT_FALSE(piece.empty());
    EXPECT_EQ(split.run.shell.reportLines, std::vector<std::string>{"(" + piece + ")Corvent data file"});
    const SCollectedData source = CollectBlocks(split.run.source);
    const SCollectedData written = CollectBlocks(piece);
    ASSERT_EQ(source.samples.at(10001).size(), 40u * kEngineItemSamples);
    EXPECT_EQ(source.samples.at(10001).begin()->first, c.first);
    EXPECT_TRUE(written.samples == source.samples);
    EXPECT_EQ(written.events, source.events);
  }
}

TEST(DocEngine, MarksKeepTheirTimeAndPlace) {
  // Marks follow blocks 25 and 75 (time stamps 3500 and 8500 at 1 kHz). The
  // engine's clock then stands at the end of that block: 3600 and 8600
  // samples, which are 3600 and 8600 ms.
  SSplitRun split(BuildEngineRecording(100), Splitter(0, 0));
  const std::string piece = ConvertToOneMap(split);
  ASSERT_FALSE(piece.empty());
  const std::vector<SDataRecord> records = ListDataRecords(piece);
  std::vector<uint64_t> markTimes;
  for (size_t i = 0; i < records.size(); ++i) {
    if (records[i].type != '8') continue;
    markTimes.push_back(records[i].value);
    EXPECT_EQ(records[i].id, 10001);
    // The last A1 block before the mark is the one the mark followed.
    uint64_t before = 0;
    for (size_t j = 0; j < i; ++j)
      if (records[j].type == '5' && records[j].id == 10001) before = records[j].value;
    EXPECT_EQ(before, records[i].value - kEngineItemSamples) << "mark " << markTimes.size();
  }
  EXPECT_EQ(markTimes, (std::vector<uint64_t>{3600, 8600}));
}

// ---- a split's set of files -------------------------------------------------

namespace {

// An earlier split's set in out: pieces 0001 to count of the map files, a
// Plexon piece and the list, each holding its own name; beside them files
// that belong to no split's set.
std::map<std::string, std::string> PlantEarlierSet(const std::string& out, int count) {
  std::vector<std::string> names = {"iec0001.lsm", "rec0002.plx", "rec.plx", "rec_old.map"};
  for (int i = 1; i <= count; ++i) names.push_back("rec000" + std::to_string(i) + ".map");
  for (const std::string& name : names) WriteFileText(out + "/" + name, "earlier " + name);
  return FolderFiles(out);
}

}  // namespace

// A split into a folder holding an earlier split's set asks first; Yes
// replaces the set whole: the new pieces and list, and nothing left of the
// earlier set beyond them; files of no split's set stay.
TEST(DocEngine, ASplitReplacesAnEarlierSplitsSetWhole) {
  const mapbuild::CMapFileBuilder builder = BuildEngineRecording(7500);
  SSplitRun split(builder, Splitter(1, 0));
  SDocRun& run = split.run;
  ASSERT_TRUE(run.opened);
  const std::string out = run.dir.File("out");
  PlantEarlierSet(out, 5);
  run.shell.QueueChoice(out);
  run.shell.QueueAnswer(eAnswerYes);
  run.doc.OnCommand(ID_SPLIT_CONVERT);
  ASSERT_TRUE(run.StepUntilIdle(1000000));

  ASSERT_EQ(run.shell.prompts.size(), 1u);
  EXPECT_EQ(run.shell.prompts[0].caption, "Warning");
  EXPECT_EQ(run.shell.prompts[0].text,
            "Files under this name already exist.\niec0001.lsm\nrec0001.map\nrec0002.map\nrec0002.plx\nrec0003.map\n"
            "rec0004.map\nrec0005.map\nDo you want to replace exist files?");
  const SListFile list = ReadListFile(out + "/iec0001.lsm");
  ASSERT_EQ(list.status, EListFileStatus::eOk);
  const size_t pieces = list.entries.size();
  ASSERT_GE(pieces, 3u);
  ASSERT_LT(pieces, 5u);
  std::set<std::string> expected = {"iec0001.lsm", "rec.plx", "rec_old.map"};
  for (size_t i = 1; i <= pieces; ++i) {
    const std::string name = "rec000" + std::to_string(i) + ".map";
    EXPECT_EQ(list.entries[i - 1], out + "/" + name);
    expected.insert(name);
  }
  std::set<std::string> left;
  for (const auto& [name, content] : FolderFiles(out)) {
    left.insert(name);
    const bool planted = content == "earlier " + name;
    EXPECT_EQ(planted, name == "rec.plx" || name == "rec_old.map") << name;
  }
  EXPECT_EQ(left, expected);
  ASSERT_EQ(run.shell.reportLines.size(), 1u);
  EXPECT_EQ(run.shell.reportLines[0], "(" + list.entries.back() + ")Corvent data file");
}

// Answered No (as a run without a user answers), the split converts nothing
// and the earlier set stays as it was.
TEST(DocEngine, ASplitNotToReplaceAnEarlierSetConvertsNothing) {
  SSplitRun split(BuildEngineRecording(50), Splitter(1, 0));
  SDocRun& run = split.run;
  ASSERT_TRUE(run.opened);
  const std::string out = run.dir.File("out");
  const std::map<std::string, std::string> before = PlantEarlierSet(out, 3);
  run.shell.QueueChoice(out);
  run.doc.OnCommand(ID_SPLIT_CONVERT);
  ASSERT_TRUE(run.StepUntilIdle());
  ASSERT_EQ(run.shell.prompts.size(), 1u);
  EXPECT_EQ(run.shell.prompts[0].caption, "Warning");
  EXPECT_FALSE(run.doc.IsWriting(EOutputFamily::eEngine));
  EXPECT_TRUE(run.shell.reportLines.empty());
  EXPECT_EQ(FolderFiles(out), before);
}

// A split that fails after its first pieces are whole leaves none of them
// under their names: the earlier set stays byte for byte, and the line
// names the file being written with the cause.
TEST(DocEngine, ASplitFailingMidwayLeavesTheEarlierSetWhole) {
  const mapbuild::CMapFileBuilder builder = BuildEngineRecording(7500);
  SSplitRun split(builder, Splitter(1, 0));
  SDocRun& run = split.run;
  ASSERT_TRUE(run.opened);
  // Room for about two pieces above the 30 MB the writer keeps free.
  const CScopedTmpfs disk(size_t{32} << 20, false);
  if (!disk.Mounted()) GTEST_SKIP() << disk.Problem();
  const std::map<std::string, std::string> before = PlantEarlierSet(disk.Path(), 3);
  run.shell.QueueChoice(disk.Path());
  run.shell.QueueAnswer(eAnswerYes);
  run.doc.OnCommand(ID_SPLIT_CONVERT);
  ASSERT_TRUE(run.StepUntilIdle(1000000));
  ASSERT_EQ(run.shell.reportLines.size(), 1u);
  const std::string& line = run.shell.reportLines[0];
  EXPECT_EQ(line.rfind("(" + disk.Path() + "/rec000", 0), 0u) << line;
  EXPECT_NE(line.find(".map)Error in the output file: Corvent data file could not be written (Less than the 30 MB "
                      "the writer keeps free is left on the disk.)"),
            std::string::npos)
      << line;
  EXPECT_EQ(FolderFiles(disk.Path()), before);
}

// A list that cannot be written: the split is an error naming the list and
// why, and none of its pieces takes its name.
TEST(DocEngine, ASplitWhoseListCannotBeWrittenNamesTheList) {
  CDlgSplitterData splitter = Splitter(1, 0);
  splitter.m_bPlexonFiles = 1;
  SSplitRun split(BuildEngineRecording(7500), splitter);
  SDocRun& run = split.run;
  ASSERT_TRUE(run.opened);
  const std::string out = run.dir.File("out");
  std::filesystem::create_directory(out + "/iec0001.lsm");
  run.shell.QueueChoice(out);
  run.doc.OnCommand(ID_SPLIT_CONVERT);
  ASSERT_TRUE(run.StepUntilIdle(1000000));
  EXPECT_EQ(run.shell.reportLines,
            std::vector<std::string>{"(" + out +
                                     "/iec0001.lsm)Error in the output file: the list of the Plexon and Corvent data "
                                     "files could not be written (A folder of that name is in the way.)"});
  EXPECT_EQ(FolderFiles(out), (std::map<std::string, std::string>{{"iec0001.lsm", "/"}}));
}
