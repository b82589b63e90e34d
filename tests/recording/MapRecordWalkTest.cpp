// The shared walk of map files over the table of recordings every reader
// reads alike.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/ShellServices.h"
#include "recording/MapRecordWalk.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"
#include "tests/support/WalkRecordings.h"

using namespace walkfiles;

namespace {

// Opens path and reads the block stamps of its continuous channel; the walk
// stays open for its loss.
std::vector<uint32_t> ReadContinuousStamps(CMapRecordWalk& walk, const std::string& path) {
  std::vector<uint32_t> stamps;
  if (!walk.Open(path, ShowOnShell) || !walk.ReadDefinitions()) {
    ADD_FAILURE() << "cannot read " << path;
    return stamps;
  }
  SRecordView record;
  while (walk.NextData(record)) {
    walk.ForEachBoardItem(record, [&](const maprec::SBoardItem& item) {
      if (item.code == kContinuous) stamps.push_back(maprec::AnalogItemTimeStamp(item.words));
    });
  }
  return stamps;
}

}  // namespace

TEST(MapRecordWalk, EveryRecordingOfTheTableReadsAsTheReaderReadsIt) {
  CTempDir dir;
  for (const SWalkRecording& recording : WalkRecordings()) {
    SCOPED_TRACE(recording.name);
    CMapRecordWalk walk;
    ASSERT_TRUE(walk.Open(SaveWalkRecording(recording, dir.Path(), "walk"), ShowOnShell));
    std::vector<uint16_t> channels;
    std::vector<uint16_t> ports;
    int headers = 0;
    ASSERT_TRUE(walk.ReadDefinitions([&](EMapDefinition role, const SRecordView& view) {
      if (role == EMapDefinition::eHeader) ++headers;
      if (role == EMapDefinition::eChannel)
        channels.push_back(view.U16(walk.Version().IsCompactDigital(view.Type()) ? 8 : 12));
      if (role == EMapDefinition::ePort) ports.push_back(static_cast<uint16_t>(walk.VisitedPortCode(view)));
    }));
    EXPECT_EQ(walk.DefinitionError(), "");
    EXPECT_EQ(walk.Version().mapFormat, recording.mapFormat);
    EXPECT_EQ(headers, 1);
    std::vector<uint16_t> expected = {kContinuous, kDigital};
    if (recording.compact) expected.push_back(kCompact);
    EXPECT_EQ(channels, expected);
    EXPECT_EQ(ports, std::vector<uint16_t>{kPortCode});

    std::vector<uint32_t> stamps;
    std::vector<std::pair<uint16_t, uint32_t>> events;
    auto take = [&](const maprec::SBoardItem& item) {
      if (item.code == kContinuous) stamps.push_back(maprec::AnalogItemTimeStamp(item.words));
      if (item.code == kDigital || item.code == kCompact) events.push_back({uint16_t(item.code), item.words.U32(0)});
      if (item.code == kPortCode) events.push_back({kPortCode, item.words.U32(1)});
    };
    SRecordView record;
    while (walk.NextData(record)) {
      ASSERT_NE(record.Type(), 'h');
      maprec::SBoardItem item;
      if (record.Type() == '7') walk.ForEachBoardItem(record, take);
      if (record.Type() == '5' && walk.ChannelRecordItem(record, item)) take(item);
    }
    EXPECT_EQ(stamps, recording.stamps);
    EXPECT_EQ(events, recording.events);
    EXPECT_EQ(walk.Loss(), recording.loss);
  }
}

TEST(MapRecordWalk, DamageInTheDataSectionIsPassedOverUnlessTheItemsSayWhereTheRecordEnds) {
  // A board block whose length word is damaged ends where its items do when
  // the next record is there; any other damage is passed over at the next
  // board block: the block after it.
  struct SCase {
    const char* what;
    uint16_t length;  // written into the damaged record's length word
    char type;
    std::vector<uint32_t> stamps;
  } cases[] = {
      {"an odd length", 31, '7', {500, 510, 520, 530}},
      {"a length longer than the reader's window", 64002, '7', {500, 510, 520, 530}},
      {"a type no data record has", 32, 'F', {500, 520, 530}},
      {"an odd length and no type", 31, 0, {500, 520, 530}},
  };
  CTempDir dir;
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    mapbuild::CMapFileBuilder b;
    b.Header({.mapFormat = 3});
    b.System({.boards = 1, .groups = 0});
    b.Board({.channelRecords = 1, .analogIn = 1});
    b.Channel(mapbuild::Continuous(kContinuous, "C", kItemSamples + 2));
    auto block = [&](uint32_t stamp) {
      return b.BoardData(1, mapbuild::CBoardItems().Analog(kContinuous, std::vector<int16_t>(kItemSamples, 1), stamp));
    };
    block(500);
    const int64_t damaged = block(510);
    block(520);
    block(530);
    b.EndMark();
    b.PatchU16(damaged, c.length);
    b.PatchU8(damaged + 2, static_cast<uint8_t>(c.type));
    b.Save(dir.File("damaged.map"));

    CMapRecordWalk walk;
    EXPECT_EQ(ReadContinuousStamps(walk, dir.File("damaged.map")), c.stamps);
    const bool passedOver = c.stamps.size() < 4;
    EXPECT_EQ(walk.LostData(), passedOver);
    EXPECT_EQ(walk.DamagedRecords(), passedOver ? 1 : 0);
  }
}

// The span every reader trusts: the header's times when the data bear them
// out, else the data's own, however a few items are stamped. The recording:
// 20 blocks of 1000 samples at 20 kHz from 0.05 s on (the last sample at
// 20999 / 20000 s), and what each case adds.
TEST(MapRecordWalk, TheTrustedSpanIsTheHeadersOnlyWhenTheDataBearItOut) {
  const double dataStart = 0.05, dataEnd = 20999 / 20000.0;
  struct SCase {
    const char* what;
    double start, end;                // the header's times
    std::vector<uint32_t> farStamps;  // blocks stamped far from the others
    bool fromHeader;
  } cases[] = {
      {"sound header times", 0.05, 1.05, {}, true},
      {"header times that are no number", std::nan(""), std::nan(""), {}, false},
      {"infinite header times", 0.05, INFINITY, {}, false},
      {"negative header times", -2.0, -1.0, {}, false},
      {"zero header times", 0.0, 0.0, {}, false},
      {"header times far beyond the data", 1e300, 1e301, {}, false},
      {"a header end far after the data", 0.05, 1000.0, {}, false},
      {"no header times, a lone block 5 s after the data", 0.0, 0.0, {120000}, false},
      {"no header times, two blocks stamped to one far-off time", 0.0, 0.0, {2000000, 2000000}, false},
  };
  CTempDir dir;
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    mapbuild::CMapFileBuilder b;
    b.Header({.startTime = c.start, .endTime = c.end, .mapFormat = 3});
    b.System({.boards = 1, .groups = 0});
    b.Board({.channelRecords = 1, .analogIn = 1});
    mapbuild::SChannelFields channel = mapbuild::Continuous(kContinuous, "C", 1002);
    channel.rateKHz = 20.0f;
    b.Channel(channel);
    auto block = [&](uint32_t stamp) {
      b.BoardData(1, mapbuild::CBoardItems().Analog(kContinuous, std::vector<int16_t>(1000, 1), stamp));
    };
    for (uint32_t k = 0; k < 20; ++k) {
      block(1000 + 1000 * k);
      if (k == 9)
        for (uint32_t stamp : c.farStamps) block(stamp);
    }
    b.EndMark();
    b.Save(dir.File("span.map"));

    const STrustedSpan span = SettledTrustedSpan(dir.File("span.map"), ShowOnShell);
    ASSERT_TRUE(span.bounded);
    EXPECT_EQ(span.fromHeader, c.fromHeader);
    EXPECT_DOUBLE_EQ(span.start, c.fromHeader ? c.start : dataStart);
    EXPECT_DOUBLE_EQ(span.end, c.fromHeader ? c.end : dataEnd);
  }
}

// The walk reads what it needs of a damaged record before it looks further
// (where its content ends, resynchronisation): looking further may move the
// reader's window, and near the end of a large file it stops the read-ahead
// and frees the memory the record lay in. The recording: 7,150 blocks of
// kContinuous, 32 bytes each (229 KB: the read-ahead serves the windows,
// which start every 1,999 blocks from the data's start). One block near the
// end of the third window, 37 KB before the end of the file, also holds a
// port item, which its length word cuts short: its analog item is read, and
// the window that resynchronises after it reaches past the end of the file
// (read directly, the read-ahead stopped).
TEST(MapRecordWalk, ADamagedRecordIsReadBeforeTheWindowMovesUnderIt) {
  constexpr uint32_t kBlocks = 7150;
  constexpr uint32_t kDamaged = 3 * 1999 - 10;
  mapbuild::CMapFileBuilder b;
  b.Header({.mapFormat = 3});
  b.System({.boards = 1, .groups = 0});
  b.Board({.channelRecords = 1, .analogIn = 1, .digitalIn = 16, .portRecords = 1});
  b.Channel(mapbuild::Continuous(kContinuous, "C", kItemSamples + 2));
  b.Port({.layout = 2, .id = 12000, .rateKHz = 1.0f, .name = "P0"});
  std::vector<uint32_t> stamps;
  int64_t damaged = 0;
  for (uint32_t k = 0; k < kBlocks; ++k) {
    const uint32_t stamp = 1000 + kItemSamples * k;
    mapbuild::CBoardItems items = mapbuild::CBoardItems().Analog(kContinuous, Samples(stamp), stamp);
    if (k == kDamaged)
      damaged = b.BoardData(1, items.Port(12000, 6, 52));
    else
      b.BoardData(1, items);
    stamps.push_back(stamp);
  }
  b.EndMark();
  // Its length word ends after the port's code and value.
  b.PatchU16(damaged, static_cast<uint16_t>(6 + 2 * (1 + kItemSamples + 2) + 4));
  const int64_t fileLength = int64_t(b.Bytes().size());
  ASSERT_GT(damaged, fileLength - 64000);
  CTempDir dir;
  b.Save(dir.File("large.map"));

  CMapRecordWalk walk;
  // Only the port item is lost.
  EXPECT_EQ(ReadContinuousStamps(walk, dir.File("large.map")), stamps);
  EXPECT_EQ(walk.Loss(), EDataLoss::eSkipped);
  EXPECT_EQ(walk.DamagedRecords(), 1);
}

// A damaged recording whose channel record is longer than its item, so
// that its checks look at the records after it, read with the window moved
// at every read: every check reads the record's copy (under
// AddressSanitizer, a view read after its window moved is a use after
// free), and every record handed out holds the file's bytes, in file order.
TEST(MapRecordWalk, EveryCheckReadsTheRecordsCopyWhereverTheWindowMoves) {
  const std::string path = std::string(SORVALE_SOURCE_DIR) + "/tests/fixtures/repro/map-walk-channel-record-look-ahead.map";
  const std::vector<uint8_t> bytes = ReadFileBytes(path);
  CWindowMovesAtEveryRead moving;
  CMapRecordWalk walk;
  ASSERT_TRUE(walk.Open(path, ShowOnShell));
  ASSERT_TRUE(walk.ReadDefinitions());
  SRecordView record;
  int64_t end = 0;
  while (walk.NextData(record)) {
    ASSERT_GE(record.offset, end);
    ASSERT_LE(uint64_t(record.offset) + record.length, bytes.size());
    EXPECT_EQ(std::memcmp(record.data, bytes.data() + record.offset, record.length), 0) << record.offset;
    end = record.offset + int64_t(record.length);
  }
  EXPECT_TRUE(walk.LostData());
}

// A definition record among the data is what it says, even when its link's
// low word is the board's number or the port's code: its fields are no
// items of the board and fill no item of the port. A board block whose type
// letter turned into '2' is damage every reader reports.
TEST(MapRecordWalk, ADefinitionAmongTheDataIsSteppedOverUnlessItIsADamagedBlock) {
  for (const bool damagedBlock : {false, true}) {
    SCOPED_TRACE(damagedBlock ? "a damaged block" : "definitions");
    mapbuild::CMapFileBuilder b;
    b.Header({.mapFormat = 3});
    b.System({.boards = 1, .groups = 0});
    b.Board({.channelRecords = 1, .analogIn = 1, .digitalIn = 16, .portRecords = 1});
    b.Channel(mapbuild::Continuous(kContinuous, "C", kItemSamples + 2));
    b.Port({.layout = 2, .id = 12000, .rateKHz = 1.0f, .name = "P0"});
    std::vector<uint32_t> stamps;
    auto block = [&](uint32_t stamp) {
      stamps.push_back(stamp);
      return b.BoardData(1, mapbuild::CBoardItems().Analog(kContinuous, Samples(stamp), stamp));
    };
    block(1000);
    const int64_t second = block(1010);
    // Definitions whose links' low words are 1 and 12000.
    b.SetLink(b.Channel(mapbuild::Continuous(kContinuous, "C", kItemSamples + 2)), 1);
    b.SetLink(b.Record('S', {0, 0, 0, 0, 0xF9, 0x2A, 1, 0, 5, 0}), 12000);
    block(1020);
    b.EndMark();
    if (damagedBlock) {
      b.PatchU8(second + 2, '2');
      stamps.erase(stamps.begin() + 1);
    }
    CTempDir dir;
    b.Save(dir.File("defs.map"));

    CMapRecordWalk walk;
    EXPECT_EQ(ReadContinuousStamps(walk, dir.File("defs.map")), stamps);
    EXPECT_EQ(walk.Loss(), damagedBlock ? EDataLoss::eSkipped : EDataLoss::eNone);
    EXPECT_EQ(walk.DamagedRecords(), damagedBlock ? 1 : 0);
  }
}

TEST(MapRecordWalk, ABoardRecordWhoseLengthWordFallsShortOfItsFieldsIsReadToItsLink) {
  CTempDir dir;
  SWalkRecording recording = WalkRecordings().front();
  int64_t board = -1;
  {
    CMapRecordWalk walk;
    ASSERT_TRUE(walk.Open(SaveWalkRecording(recording, dir.Path(), "clean"), ShowOnShell));
    ASSERT_TRUE(walk.ReadDefinitions([&](EMapDefinition role, const SRecordView& view) {
      if (role == EMapDefinition::eBoard) board = view.offset;
    }));
  }
  ASSERT_GE(board, 0);
  const std::vector<uint8_t>& bytes = recording.file.Bytes();
  const uint16_t length = uint16_t(bytes[size_t(board)] | bytes[size_t(board) + 1] << 8);
  recording.file.PatchU16(board, uint16_t(length - 2));  // its port count now lies past the word

  CMapRecordWalk walk;
  std::vector<uint16_t> ports;
  ASSERT_TRUE(walk.Open(SaveWalkRecording(recording, dir.Path(), "short"), ShowOnShell));
  ASSERT_TRUE(walk.ReadDefinitions([&](EMapDefinition role, const SRecordView& view) {
    if (role == EMapDefinition::ePort) ports.push_back(static_cast<uint16_t>(walk.VisitedPortCode(view)));
  }));
  EXPECT_EQ(walk.DefinitionError(), "");
  EXPECT_EQ(ports, std::vector<uint16_t>{kPortCode});
  walk.Close();
  EXPECT_EQ(ReadContinuousStamps(walk, dir.File("short.map")), recording.stamps);
  EXPECT_FALSE(walk.LostData());
}
