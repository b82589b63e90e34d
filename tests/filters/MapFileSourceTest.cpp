// The list-file source and its map-record conversion, on built map files.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "filters/FilterFileLsm.h"
#include "filters/Pipe.h"
#include "filters/PipeRecords.h"
#include "tests/filters/support/SourceRun.h"
#include "tests/support/CompactDigitalRecording.h"
#include "tests/support/Files.h"
#include "tests/support/MapFileBuilder.h"
#include "tests/support/TempDir.h"
#include "tests/support/WalkRecordings.h"

namespace {

using mapbuild::CBoardItems;
using mapbuild::CMapFileBuilder;

// Builds n consecutive values starting at first; Ramp(3, -1) gives -1, 0, 1. The tests compare
// split records against slices of these runs.
std::vector<int16_t> Ramp(size_t n, int16_t first) {
  std::vector<int16_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<int16_t>(first + static_cast<int>(i));
  return v;
}

// One board: continuous A (1000 samples per item) and B (1001), digital D;
// its data from 0.125 s to 0.227475 s, as its header's times say.
CMapFileBuilder BuildCutRecording(double startTime = 0.125, double endTime = 0.227475) {
  // The default header times match the data. The start is 5000 / 40000 = 0.125 s, A's first board
  // item. The end is (9000 + 99) / 40000 = 0.227475 s, the last sample of A's record at 9000.
  CMapFileBuilder b;
  b.Header({.appVersion = 60, .startTime = startTime, .endTime = endTime, .mapFormat = 3});
  b.System({.boards = 1, .groups = 0});
  b.Board({.channelRecords = 3, .analogIn = 2, .digitalIn = 16, .portRecords = 0});
  b.Channel(mapbuild::Continuous(10001, "A", 1002));
  b.Channel(mapbuild::Continuous(10002, "B", 1003));
  b.Channel(mapbuild::Digital(11001, "D", 2.0f));
  // Board 1 holds one item per continuous channel: 1000 samples of A stamped 5000 and 1001 samples
  // of B stamped 7000. The source splits each item into several 'd' records.
  b.BoardData(1, CBoardItems().Analog(10001, Ramp(1000, 0), 5000).Analog(10002, Ramp(1001, 100), 7000));
  // A separate 100-sample record for A at 9000. Its last argument, 3, shows up at byte 6 of the
  // 'd' record the source writes for it.
  b.AnalogData(10001, Ramp(100, -50), 9000, 3);
  b.ChannelData(11001, {0x0190, 0x0000, 0x00FF});  // at 0.2 s, among the continuous data
  b.EndMark();
  return b;
}

// Saves the recording as name.map and a list naming it as name.lsm, and returns the list's path
// for RunSource.
std::string SaveWithList(const CTempDir& dir, const CMapFileBuilder& b, const std::string& name) {
  b.Save(dir.File(name + ".map"));
  mapbuild::WriteListFile(dir.File(name + ".lsm"), {dir.File(name + ".map")});
  return dir.File(name + ".lsm");
}

// Reads each record's type byte, at offset 2 after the size word, into one string per stream.
std::string Types(const std::vector<pipefeed::Bytes>& records) {
  std::string types;
  for (const auto& r : records) types.push_back(static_cast<char>(r[2]));
  return types;
}

}  // namespace

TEST(MapFileSource, RecordingBecomesStartHeaderDefinitionsDataAndStop) {
  CTempDir dir;
  const SSourceRun run = RunSource(SaveWithList(dir, BuildCutRecording(), "rec"));
  ASSERT_EQ(run.initResult, 0);
  ASSERT_EQ(run.results.back(), 20);
  EXPECT_TRUE(pipefeed::FramedLikeWriters(run.blocks));
  // 1000 -> 2 x 500; 1001 -> 333, 333, 335; the '5' block whole; the digital value.
  EXPECT_EQ(Types(run.records), "MhCCDdddddddM");
  // The order is start 'M', the 'h' workspace header, 'C' for A and B, 'D' for the digital
  // channel, seven 'd' records and the stop 'M'. So records[5] is A's first board record and
  // records[10] is the record of the block at 9000.
  const auto& start = run.records.front();
  EXPECT_EQ(piperec::GetSubType(start.data()), piperec::kStartOfSaving);
  // The start name is the recording file's base name, rec, followed by Post; the two-recording
  // test gets BPost from B.map the same way.
  EXPECT_EQ(piperec::ReadStartOfSavingName(start.data()), "recPost");
  EXPECT_DOUBLE_EQ(piperec::ReadSavingTime(start.data()), 0.125);
  EXPECT_DOUBLE_EQ(piperec::ReadSavingTime(run.records.back().data()), 0.227475);
  EXPECT_EQ(piperec::GetSubType(run.records.back().data()), piperec::kStopOfSaving);
  EXPECT_EQ(piperec::ReadWorkspaceHeader(run.records[1].data()).channelCount, 4);  // 3 channels, 1 port

  const auto a = DataOf(run.records, 10001);
  ASSERT_EQ(a.size(), 3u);
  EXPECT_EQ(a[0].timeStamp, 5000u);
  EXPECT_EQ(a[0].samples, Ramp(500, 0));
  // Each split record's stamp moves on by the samples before it: 5000 + 500 = 5500.
  EXPECT_EQ(a[1].timeStamp, 5500u);
  EXPECT_EQ(a[1].samples, Ramp(500, 500));
  EXPECT_EQ(a[2].timeStamp, 9000u);
  EXPECT_EQ(a[2].samples, Ramp(100, -50));
  EXPECT_EQ(run.records[5][6], 0);  // unit of board items
  EXPECT_EQ(run.records[10][6], 3);
  const auto b = DataOf(run.records, 10002);
  ASSERT_EQ(b.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    // B's 1001 samples go out as 333 + 333 + 335, the last record taking the remainder, stamped
    // 7000, 7333 and 7666.
    EXPECT_EQ(b[i].timeStamp, 7000u + 333u * i);
    EXPECT_EQ(b[i].samples, Ramp(i < 2 ? 333 : 335, static_cast<int16_t>(100 + 333 * i)));
  }
  const auto d = DataOf(run.records, 11001);
  ASSERT_EQ(d.size(), 1u);
  // The words 0x0190 and 0x0000 come out as the time stamp 0x0190, and 0x00FF as the one sample.
  // 0x0190 is 400, which at the digital channel's 2000 Hz is the 0.2 s in the builder's comment.
  EXPECT_EQ(d[0].timeStamp, 0x0190u);
  EXPECT_EQ(d[0].samples, std::vector<int16_t>{0xFF});

  const piperec::SDefinitionHeadRead head = piperec::ReadDefinitionHead(run.records[2].data());
  EXPECT_EQ(head.number, 10001);
  EXPECT_EQ(head.name, "A");
  EXPECT_EQ(head.units, "VOLT");
  EXPECT_DOUBLE_EQ(head.samplingRate, 40000.0);
  // Each continuous definition's block size equals the record length its board item was split
  // into: 500 for A and 333 for B.
  EXPECT_EQ(piperec::ReadContinuousTail(run.records[2].data()).blockSize, 500);
  EXPECT_EQ(piperec::ReadContinuousTail(run.records[3].data()).blockSize, 333);
  EXPECT_FLOAT_EQ(piperec::ReadContinuousTail(run.records[2].data()).gain, 1.0f);  // gain word 100
  EXPECT_DOUBLE_EQ(piperec::ReadDefinitionHead(run.records[4].data()).samplingRate, 2000.0);
}

// A compact digital channel is a digital input: its items inside board
// blocks are events (a time stamp and a value), each one 'd' record of one
// sample; the items after them are read on.
TEST(MapFileSource, CompactDigitalEventsInBoardBlocksBecomeOneSampleRecords) {
  CTempDir dir;
  const compactrec::SCompactRecording recording = compactrec::BuildCompactRecording();
  recording.file.Save(dir.File("rec.mpx"));
  mapbuild::WriteListFile(dir.File("rec.lsx"), {dir.File("rec.mpx")});
  for (const int blockSize : {20000, 700}) {
    SCOPED_TRACE(blockSize);
    // The run with 700-byte blocks must give the same events and samples as the run with
    // 20000-byte blocks.
    const SSourceRun run = RunSource(dir.File("rec.lsx"), blockSize, 4);
    ASSERT_EQ(run.initResult, 0);
    EXPECT_EQ(run.results.back(), 20);
    // 'T' defines the compact digital channel and follows straight after the one continuous
    // definition.
    EXPECT_EQ(Types(run.records).substr(0, 4), "MhCT");

    std::vector<compactrec::SEvent> events;
    for (const SDataOf& d : DataOf(run.records, compactrec::kCompact)) {
      ASSERT_EQ(d.samples.size(), 1u);
      events.push_back({d.timeStamp, d.samples[0]});
    }
    EXPECT_EQ(events, recording.events);
    // Samples are keyed by their own stamp, the record's stamp plus the index, so the map matches
    // the recording however the data was cut into records.
    std::map<uint32_t, int16_t> samples;
    for (const SDataOf& d : DataOf(run.records, compactrec::kContinuous))
      for (size_t k = 0; k < d.samples.size(); ++k) samples[d.timeStamp + uint32_t(k)] = d.samples[k];
    EXPECT_EQ(samples, recording.samples);
  }
}

TEST(MapFileSource, SmallBlocksCarryTheSameRecordsAsLargeOnes) {
  CTempDir dir;
  const std::string list = SaveWithList(dir, BuildCutRecording(), "rec");
  const SSourceRun large = RunSource(list);
  // Room for about one 500-sample record per block, two blocks: the
  // source must stop with 31 and write what waits on the next call.
  const SSourceRun small = RunSource(list, 1100, 2);
  ASSERT_EQ(small.results.back(), 20);
  EXPECT_GT(small.results.size(), 5u);
  EXPECT_EQ(small.records, large.records);
  EXPECT_TRUE(pipefeed::FramedLikeWriters(small.blocks));
}

TEST(MapFileSource, PairIsSplitIntoEvenAndOddSamples) {
  CMapFileBuilder b;
  b.Header({.appVersion = 60, .mapFormat = 3});
  b.System({.boards = 1, .groups = 0});
  b.Board({.channelRecords = 2, .analogIn = 2, .digitalIn = 0, .portRecords = 0});
  mapbuild::SChannelFields first = mapbuild::Continuous(10001, "P1", 1202);
  first.pairing = 4096 + 3;
  mapbuild::SChannelFields second = mapbuild::Continuous(10003, "P3", 1202);
  second.pairing = 2 * 4096 + 1;
  b.Channel(first);
  b.Channel(second);
  // These are 600 pairs (i, -i), 1200 interleaved samples. 10001 should get the even positions 0,
  // 1, 2, ... and 10003 the odd ones 0, -1, -2, ...
  std::vector<int16_t> interleaved;
  for (int i = 0; i < 600; ++i) {
    interleaved.push_back(static_cast<int16_t>(i));
    interleaved.push_back(static_cast<int16_t>(-i));
  }
  // The same interleaved block goes once as 10001's own record at 100 and once as a board item at
  // 800, so each channel receives its 600 samples twice.
  b.AnalogData(10001, interleaved, 100);
  b.BoardData(1, CBoardItems().Analog(10001, interleaved, 800));
  b.EndMark();
  CTempDir dir;
  const SSourceRun run = RunSource(SaveWithList(dir, b, "pair"));
  ASSERT_EQ(run.results.back(), 20);
  EXPECT_EQ(piperec::ReadContinuousTail(run.records[2].data()).channelMode, 0);
  // 1200 interleaved samples: sub-block 1200 / 3, halved.
  EXPECT_EQ(piperec::ReadContinuousTail(run.records[2].data()).blockSize, 200);
  // Every pair sample reaches its channel, in records of at most the sub-block.
  for (const uint16_t number : {uint16_t(10001), uint16_t(10003)}) {
    const auto data = DataOf(run.records, number);
    ASSERT_EQ(data.size(), 6u) << number;
    std::vector<int16_t> joined;
    for (size_t i = 0; i < data.size(); ++i) {
      // Stamps count only the channel's own samples: three records of 200 at 100, 300 and 500,
      // then three at 800, 1000 and 1200.
      EXPECT_EQ(data[i].timeStamp, (i < 3 ? 100u : 800u) + 200u * (i % 3)) << number << " " << i;
      joined.insert(joined.end(), data[i].samples.begin(), data[i].samples.end());
    }
    std::vector<int16_t> expected;
    for (int round = 0; round < 2; ++round) {
      for (int i = 0; i < 600; ++i) expected.push_back(static_cast<int16_t>(number == 10001 ? i : -i));
    }
    EXPECT_EQ(joined, expected) << number;
  }
}

TEST(MapFileSource, BoardItemsOfControlCodesAreSkippedAsTheReaderDoes) {
  CMapFileBuilder b;
  b.Header({.appVersion = 60, .mapFormat = 3});
  b.System({.boards = 1, .groups = 0});
  b.Board({.channelRecords = 1, .analogIn = 1, .digitalIn = 0, .portRecords = 0});
  b.Channel(mapbuild::Continuous(10001, "A", 5));
  // The source steps over the Erase item, the negative codes and Restart, so only the two Analog
  // items give 'd' records.
  b.BoardData(1, CBoardItems()
                     .Erase(10001, 1, 2)
                     .Code(-222, {7, 7})
                     .Code(-111, {1})
                     .Code(-666)
                     .Analog(10001, {1, 2, 3}, 40)
                     .Restart(9)
                     .Analog(10001, {4, 5, 6}, 43));
  b.EndMark();
  CTempDir dir;
  const SSourceRun run = RunSource(SaveWithList(dir, b, "codes"));
  ASSERT_EQ(run.results.back(), 20);
  const auto data = DataOf(run.records, 10001);
  ASSERT_EQ(data.size(), 2u);
  EXPECT_EQ(data[0].samples, (std::vector<int16_t>{1, 2, 3}));
  EXPECT_EQ(data[1].timeStamp, 43u);
}

TEST(MapFileSource, TwoRecordingsPlayBackToBackWithOneSetOfDefinitions) {
  CTempDir dir;
  BuildCutRecording().Save(dir.File("A.map"));
  BuildCutRecording().Save(dir.File("B.map"));
  // The second line names its file only: it is found in the list's folder.
  mapbuild::WriteListFile(dir.File("two.lsm"), {dir.File("A.map"), "", "elsewhere/B.map"});
  CFilterFileLsm source;
  CFilterFileParams params;
  params.SetFileName(dir.File("two.lsm"));
  ASSERT_EQ(source.Init(&params), 0);
  // Init points the params' file name at the first recording, not at the list.
  EXPECT_EQ(params.GetFileName(), dir.File("A.map"));
  ASSERT_EQ(source.GetRecordings().size(), 2u);
  CPipe pipe(20000, 10);
  ASSERT_EQ(source.SetOutputPipe(&pipe), 0);
  // Progress goes from 0 to 100 within one Process call, which plays both recordings into the
  // 200000-byte pipe.
  EXPECT_DOUBLE_EQ(source.GetProgress(), 0.0);
  EXPECT_EQ(source.Process(), 20);
  EXPECT_DOUBLE_EQ(source.GetProgress(), 100.0);
  // Calls after the end return 57, not the end result 20 again.
  EXPECT_EQ(source.Process(), 57);
  EXPECT_EQ(source.Process(), 57);
  const auto records = pipebuild::SplitRecords(pipefeed::Join(pipefeed::TakeBlocks(pipe)));
  // B brings its own start and stop records and its data, but no second 'h', 'C' or 'D', so one
  // set of definitions serves both recordings. records[13] is B's start, right after A's stop.
  EXPECT_EQ(Types(records), "MhCCDdddddddMMdddddddM");
  EXPECT_EQ(piperec::ReadStartOfSavingName(records[13].data()), "BPost");
  EXPECT_DOUBLE_EQ(piperec::ReadSavingTime(records[13].data()), 0.125);
}

// Header times the data do not bear out give way to the data's: the
// recording starts with its first item kept (10001's block at 5000, 40 kHz)
// and ends with its data's last sample (10001's at 9099).
TEST(MapFileSource, HeaderTimesTheDataDoNotBearOutGiveWayToTheData) {
  for (const auto& [start, end] :
       std::vector<std::pair<double, double>>{{std::nan(""), std::nan("")}, {1e300, 1e301}, {0.0, 0.0}, {1.5, 4.25}}) {
    SCOPED_TRACE(start);
    CTempDir dir;
    // NaN, out-of-range, zero and plausible but wrong header times all end up replaced by the
    // data's times.
    const SSourceRun run = RunSource(SaveWithList(dir, BuildCutRecording(start, end), "rec"));
    ASSERT_EQ(run.results.back(), 20);
    // 5000 / 40000 = 0.125 and 9099 / 40000 = 0.227475, the same times the default header carries.
    EXPECT_DOUBLE_EQ(piperec::ReadSavingTime(run.records.front().data()), 5000 / 40000.0);
    EXPECT_DOUBLE_EQ(piperec::ReadSavingTime(run.records.back().data()), 9099 / 40000.0);
  }
}

TEST(MapFileSource, ListsThatNameNothingUsableFailInit) {
  CTempDir dir;
  // An empty line and a missing file leave this list with nothing to play.
  mapbuild::WriteListFile(dir.File("none.lsm"), {"", dir.File("missing.map")});
  // A FIFO, as the list or as its one recording, is never opened: its open
  // would wait for a writer.
  ASSERT_EQ(mkfifo(dir.File("fifo.lsm").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo(dir.File("fifo.map").c_str(), 0600), 0);
  mapbuild::WriteListFile(dir.File("fifo-entry.lsm"), {dir.File("fifo.map")});
  // Each of these fails Init with 9 and keeps 9 as its error: a list with no usable entry, a list
  // file that does not exist, a FIFO as the list, and a list whose only entry is a FIFO.
  for (const std::string& list :
       {dir.File("none.lsm"), dir.File("absent.lsm"), dir.File("fifo.lsm"), dir.File("fifo-entry.lsm")}) {
    CFilterFileLsm source;
    CFilterFileParams params;
    params.SetFileName(list);
    EXPECT_EQ(source.Init(&params), 9) << list;
    EXPECT_EQ(source.GetError(), 9);
  }
  // A line that can name no file refuses the list; cut at its NUL it would
  // play A.map under the name after the NUL.
  BuildCutRecording().Save(dir.File("A.map"));
  WriteFileText(dir.File("nul.lsm"), dir.File("A.map") + std::string(1, '\0') + "/x/evil.map\n");
  {
    CFilterFileLsm source;
    CFilterFileParams params;
    params.SetFileName(dir.File("nul.lsm"));
    EXPECT_EQ(source.Init(&params), 3);
  }
  CFilterFileLsm source;
  CFilterFileParams wrong;
  // Init with no params gives -2, while SetFileName accepts an empty name.
  EXPECT_EQ(source.Init(nullptr), -2);
  EXPECT_EQ(wrong.SetFileName(""), 0);
  CPipe pipe(100, 2);
  EXPECT_EQ(source.SetInputPipe(&pipe), 53);
  EXPECT_EQ(source.SetInputPipe(nullptr), -2);
}

TEST(MapFileSource, DamagedRecordsAreLeftOutAndTheSourceGoesOn) {
  struct SCase {
    const char* what;
    void (*add)(CMapFileBuilder&);
    int result;          // last Process result
    size_t dataRecords;  // 'd' records of channel 10001 written
    EDataLoss loss;
  };
  // Each case adds its damaged part after a good 3-sample record of 10001 at stamp 10. dataRecords
  // counts that record plus whatever the damaged part still yields.
  const SCase cases[] = {
      {"'5' shorter than its time stamp",
       [](CMapFileBuilder& b) {
         b.Record('5', {0x11, 0x27, 0, 0});
       },
       20, 1, EDataLoss::eSkipped},
      {"'E' with a size word of 0",
       [](CMapFileBuilder& b) {
         b.Record('E', {0, 0, 0, 0, 0, 0, 'S', 0, 0, 0});
       },
       20, 1, EDataLoss::eNone},
      {"'E' with a size word beyond the record",
       [](CMapFileBuilder& b) {
         b.Record('E', {0, 0, 0, 0, 90, 0, 'S', 0, 0, 0});
       },
       20, 1, EDataLoss::eUndecoded},
      // Items that cannot be decoded are left out, as every reader leaves them out.
      {"a board item past the record's end",
       [](CMapFileBuilder& b) {
         b.BoardData(1, CBoardItems().Code(10001, {1, 2}));
       },
       20, 1, EDataLoss::eUndecoded},
      {"a board item of an unknown channel",
       [](CMapFileBuilder& b) {
         // The item of the unknown channel is left out, but the item after it still reaches 10001,
         // hence two records.
         b.BoardData(1, CBoardItems().Analog(10009, {1, 2, 3}, 0).Analog(10001, {4, 5, 6}, 13));
       },
       20, 2, EDataLoss::eUndecoded},
      {"a board block of a board the recording does not have",
       [](CMapFileBuilder& b) {
         b.BoardData(2, CBoardItems().Analog(10001, {4, 5, 6}, 13));
       },
       20, 1, EDataLoss::eUndecoded},
      {"a record longer than a pipe block",
       [](CMapFileBuilder& b) { b.ChannelData(11001, std::vector<uint16_t>(12000, 1)); }, 30, 1, EDataLoss::eNone},
      // Passed over as the reader passes it: the source goes on and ends with the file.
      {"a record shorter than its head",
       [](CMapFileBuilder& b) {
         // A size word of 2 is below the 4-byte head; the source passes over the record and still
         // reaches the end mark.
         b.Raw({2, 0, '5', 0, 0, 0});
       },
       20, 1, EDataLoss::eSkipped},
  };
  for (const SCase& c : cases) {
    CMapFileBuilder b;
    b.Header({.appVersion = 60, .mapFormat = 3});
    b.System({.boards = 1, .groups = 0});
    b.Board({.channelRecords = 2, .analogIn = 1, .digitalIn = 16, .portRecords = 0});
    b.Channel(mapbuild::Continuous(10001, "A", 5));
    b.Channel(mapbuild::Digital(11001, "D"));
    b.AnalogData(10001, {1, 2, 3}, 10);
    c.add(b);
    b.EndMark();
    CTempDir dir;
    const SSourceRun run = RunSource(SaveWithList(dir, b, "damaged"));
    ASSERT_EQ(run.initResult, 0) << c.what;
    EXPECT_EQ(run.results.back(), c.result) << c.what;
    EXPECT_EQ(DataOf(run.records, 10001).size(), c.dataRecords) << c.what;
    // Loss is checked only for runs that reach the end; the over-long record stops its run with 30
    // before that.
    if (c.result == 20) {
      EXPECT_EQ(run.loss, c.loss) << c.what;
    }
    EXPECT_TRUE(pipefeed::FramedLikeWriters(run.blocks)) << c.what;
  }
}

TEST(MapFileSource, EveryRecordingOfTheWalkTableIsPlayedAsTheReaderReadsIt) {
  CTempDir dir;
  for (const walkfiles::SWalkRecording& recording : walkfiles::WalkRecordings()) {
    SCOPED_TRACE(recording.name);
    // Each recording is saved and named alone in walk.lsm, which the next round overwrites.
    const std::string path = walkfiles::SaveWalkRecording(recording, dir.Path(), "walk");
    mapbuild::WriteListFile(dir.File("walk.lsm"), {path});
    CFilterFileLsm source;
    CFilterFileParams params;
    params.SetFileName(dir.File("walk.lsm"));
    ASSERT_EQ(source.Init(&params), 0);
    CPipe pipe(20000, 10);
    ASSERT_EQ(source.SetOutputPipe(&pipe), 0);
    // A 200000-byte pipe takes the whole recording in one call.
    ASSERT_EQ(source.Process(), 20);
    const auto records = pipebuild::SplitRecords(pipefeed::Join(pipefeed::TakeBlocks(pipe)));
    // Start, header, the continuous, digital, compact digital and port
    // definitions, the data, stop.
    std::string definitions = recording.compact ? "MhCDTP" : "MhCDP";
    ASSERT_EQ(Types(records).substr(0, definitions.size()), definitions);
    // Names where the reader finds them, the port under the code the reader gives it.
    const piperec::SDefinitionHeadRead digital = piperec::ReadDefinitionHead(records[3].data());
    // The port definition is the last of the definitions, whichever prefix applies.
    const piperec::SDefinitionHeadRead port = piperec::ReadDefinitionHead(records[definitions.size() - 1].data());
    EXPECT_EQ(digital.number, walkfiles::kDigital);
    EXPECT_EQ(digital.name, "Dig");
    EXPECT_EQ(port.number, walkfiles::kPortCode);
    EXPECT_EQ(port.name, "P0");
    std::vector<uint32_t> stamps;
    for (const SDataOf& d : DataOf(records, walkfiles::kContinuous)) {
      // Continuous samples follow from their time stamp, so every record is checked wherever it
      // was cut.
      EXPECT_EQ(d.samples, walkfiles::Samples(d.timeStamp));
      stamps.push_back(d.timeStamp);
    }
    EXPECT_EQ(stamps, recording.stamps);
    std::vector<std::pair<uint16_t, uint32_t>> events;
    for (uint16_t number : {walkfiles::kDigital, walkfiles::kCompact, walkfiles::kPortCode})
      for (const SDataOf& d : DataOf(records, number)) events.push_back({number, d.timeStamp});
    // Events are gathered code by code below, so the expected list is sorted before the
    // comparison.
    auto byCode = recording.events;
    std::sort(byCode.begin(), byCode.end());
    EXPECT_EQ(events, byCode);
    EXPECT_EQ(source.Loss(), recording.loss);
    // With no loss the text is empty; otherwise it holds the recording's path in parentheses,
    // followed by the cause text.
    EXPECT_EQ(source.DataLossText(), recording.loss == EDataLoss::eNone
                                         ? ""
                                         : "(" + path + ")Output incomplete: " + DataLossCause(recording.loss));
  }
}

TEST(MapFileSource, DamagedRecordsArePassedOverAndTheRecordingIsNamedAsIncomplete) {
  // Two recordings; the first has a board block whose length word is
  // damaged: the source goes on at the next board block and the rest of
  // the list follows.
  CTempDir dir;
  for (const std::string name : {"A", "B"}) {
    CMapFileBuilder b;
    b.Header({.appVersion = 60, .mapFormat = 3});
    b.System({.boards = 1, .groups = 0});
    b.Board({.channelRecords = 1, .analogIn = 1});
    b.Channel(mapbuild::Continuous(10001, "A", 12));
    for (uint32_t t = 100; t <= 160; t += 10) {
      // BoardData returns where the block starts, so the block can be damaged in place.
      const int64_t at = b.BoardData(1, CBoardItems().Analog(10001, Ramp(10, 1), t));
      if (name == "A" && t == 120) {
        b.PatchU16(at, 0xFFF1);  // odd, and no type: no record is
        b.PatchU8(at + 2, 0);
      }
    }
    b.EndMark();
    b.Save(dir.File(name + ".map"));
  }
  mapbuild::WriteListFile(dir.File("two.lsm"), {dir.File("A.map"), dir.File("B.map")});
  const SSourceRun run = RunSource(dir.File("two.lsm"));
  ASSERT_EQ(run.initResult, 0);
  EXPECT_EQ(run.results.back(), 20);
  std::vector<uint32_t> stamps;
  for (const SDataOf& d : DataOf(run.records, 10001)) stamps.push_back(d.timeStamp);
  // A loses only its block at 120; the blocks after it and the whole of B still follow.
  EXPECT_EQ(stamps, (std::vector<uint32_t>{100, 110, 130, 140, 150, 160, 100, 110, 120, 130, 140, 150, 160}));

  CFilterFileLsm source;
  CFilterFileParams params;
  params.SetFileName(dir.File("two.lsm"));
  ASSERT_EQ(source.Init(&params), 0);
  CPipe pipe(20000, 10);
  source.SetOutputPipe(&pipe);
  while (source.Process() == 31) pipefeed::TakeBlocks(pipe);
  // Draining the pipe on each 31 lets the run reach the end. Only A is then listed as damaged,
  // with eSkipped.
  ASSERT_EQ(source.GetDamagedRecordings().size(), 1u);
  EXPECT_EQ(source.GetDamagedRecordings()[0].recording, dir.File("A.map"));
  EXPECT_EQ(source.GetDamagedRecordings()[0].loss, EDataLoss::eSkipped);
  EXPECT_EQ(source.DataLossText(),
            "(" + dir.File("A.map") + ")Output incomplete: the input file is corrupted, damaged records were skipped");
}
