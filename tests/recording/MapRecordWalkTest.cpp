// The shared walk of map files over the table of recordings every reader
// reads alike.

#include <gtest/gtest.h>

#include <vector>

#include "recording/MapRecordWalk.h"
#include "tests/support/TempDir.h"
#include "tests/support/WalkRecordings.h"

using namespace walkfiles;

TEST(MapRecordWalk, EveryRecordingOfTheTableReadsAsTheReaderReadsIt) {
  CTempDir dir;
  for (const SWalkRecording& recording : WalkRecordings()) {
    SCOPED_TRACE(recording.name);
    CMapRecordWalk walk;
    ASSERT_TRUE(walk.Open(SaveWalkRecording(recording, dir.Path(), "walk")));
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
    SRecordView record;
    while (walk.NextData(record)) {
      ASSERT_NE(record.Type(), 'h');
      if (record.Type() != '7') continue;
      walk.ForEachBoardItem(record, [&](const maprec::SBoardItem& item) {
        if (item.code == kContinuous) stamps.push_back(maprec::AnalogItemTimeStamp(item.words));
      });
    }
    EXPECT_EQ(stamps, recording.stamps);
    EXPECT_EQ(walk.Loss(), recording.loss);
  }
}

TEST(MapRecordWalk, DamageInTheDataSectionIsPassedOverAsTheDocumentsScanPassesIt) {
  // The walk goes on at the next board block from 10 bytes into the damaged
  // record: the block after it.
  struct SCase {
    const char* what;
    uint16_t length;  // written into the damaged record's length word
    char type;
  } cases[] = {
      {"an odd length", 31, '7'},
      {"a type no data record has", 32, 'F'},
      {"a length longer than the reader's window", 64002, '7'},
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
    ASSERT_TRUE(walk.Open(dir.File("damaged.map")));
    ASSERT_TRUE(walk.ReadDefinitions());
    std::vector<uint32_t> stamps;
    SRecordView record;
    while (walk.NextData(record)) {
      walk.ForEachBoardItem(record, [&](const maprec::SBoardItem& item) {
        if (item.code == kContinuous) stamps.push_back(maprec::AnalogItemTimeStamp(item.words));
      });
    }
    EXPECT_EQ(stamps, (std::vector<uint32_t>{500, 520, 530}));
    EXPECT_TRUE(walk.LostData());
    EXPECT_EQ(walk.DamagedRecords(), 1);
  }
}
