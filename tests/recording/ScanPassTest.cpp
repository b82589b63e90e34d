#include <gtest/gtest.h>

#include <functional>

#include "recording/ContinAnalog.h"
#include "recording/TraceFile.h"
#include "tests/recording/DataPass.h"
#include "tests/support/Files.h"
#include "tests/support/MapFileBuilder.h"
#include "tests/support/TempDir.h"

using namespace mapbuild;

namespace {

// A paired continuous channel (10001 carrying 10002), a level channel, a
// digital channel on port 0 and a continuous channel that never has data.
CMapFileBuilder PairedBoard() {
  CMapFileBuilder b;
  b.Header({.appVersion = 60, .mapFormat = 3});
  b.System({.boards = 1, .groups = 0});
  b.Board({.channelRecords = 5, .analogIn = 4, .digitalIn = 16, .name = "DAP"});
  SChannelFields paired = Continuous(10001, "Carrier", 6);
  paired.pairing = 4096 + 2;
  paired.rateKHz = 1.0f;
  b.Channel(paired);
  SChannelFields partner = Continuous(10002, "Partner", 6);
  partner.rateKHz = 1.0f;
  b.Channel(partner);
  SChannelFields level = Level(10003, "Spk", 2.0f, 3.0f);  // pre 2, post 3 at 1 kHz
  level.rateKHz = 1.0f;
  b.Channel(level);
  b.Channel(Digital(11001, "D1", 1.0f));
  b.Channel(Continuous(10004, "Silent", 6));
  return b;
}

// One board with two continuous channels, A (10001) and B (10002); a rate
// of 0 keeps the builder's.
CMapFileBuilder TwoContinuous(uint16_t itemLength, float rateKHz = 0.0f) {
  CMapFileBuilder b;
  b.Header({.appVersion = 60, .mapFormat = 3});
  b.System({.boards = 1, .groups = 0});
  b.Board({.channelRecords = 2, .analogIn = 2, .name = "DAP"});
  for (const auto& [number, name] : {std::pair{10001, "A"}, std::pair{10002, "B"}}) {
    SChannelFields channel = Continuous(uint16_t(number), name, itemLength);
    if (rateKHz > 0.0f) channel.rateKHz = rateKHz;
    b.Channel(channel);
  }
  return b;
}

SLoadedRecording Load(const CMapFileBuilder& b, CTempDir& dir) {
  b.Save(dir.File("rec.map"));
  SLoadedRecording rec = LoadRecording(dir.File("rec.map"));
  EXPECT_EQ(rec.boardCount, 1);
  return rec;
}

}  // namespace

TEST(ScanPass, EachTableGetsTheFirstStampsWhateverItsOrder) {
  CScopedProgramHome home;
  CTempDir dir;
  CMapFileBuilder b = PairedBoard();
  b.BoardData(1, CBoardItems().Analog(10001, {1, 2, 3, 4}, 1000).Analog(10003, {0, 0, 0, 0, 0}, 2002));
  b.BoardData(1, CBoardItems().Analog(10001, {1, 2, 3, 4}, 1002).Digital(11001, 2500, 1));
  b.EndMark();
  SLoadedRecording rec = Load(b, dir);
  // The same recording scanned into tables of other orders and lengths: each
  // entry is found in the table at hand, a repeated number's first entry
  // takes the stamp.
  const std::vector<std::vector<SScanTableEntry>> tables = {
      rec.boards->MakeScanTable(),
      {{11001, -1}, {10004, -1}, {10003, -1}, {10002, -1}, {10001, -1}},
      {{10003, -1}, {10001, -1}, {10001, -1}, {11001, -1}}};
  const std::vector<std::vector<int32_t>> expected = {
      {1000, 1000, 2000, 2500, -1}, {2500, -1, 2000, 1000, 1000}, {2000, 1000, -1, 2500}};
  for (size_t t = 0; t < tables.size(); ++t) {
    CScanTable table = tables[t];
    ScanRecording(rec, table);
    std::vector<int32_t> stamps;
    for (const SScanTableEntry& entry : table) stamps.push_back(entry.firstTimeStamp);
    EXPECT_EQ(stamps, expected[t]) << t;
  }
}

TEST(ScanPass, SelectsTimesAndTable) {
  CScopedProgramHome home;
  CTempDir dir;
  CMapFileBuilder b = PairedBoard();
  b.BoardData(1, CBoardItems()
                     .Analog(10001, {1, 2, 3, 4}, 1000)
                     .Port(12000, 3, 1500)
                     .Analog(10003, {0, 0, 0, 0, 0}, 2002)
                     .Code(-999)  // unknown negative code: no words
                     .Code(0, {})
                     .Digital(11001, 2500, 1));
  b.BoardData(1, CBoardItems().Analog(10001, {1, 2, 3, 4}, 1002).Port(12000, 0, 4000));
  b.AnalogData(10003, {0, 0, 0, 0, 0, 0, 0, 0}, 6000);  // a '5' block: its words are the item
  b.EndMark();
  SLoadedRecording rec = Load(b, dir);
  CSetBoards& boards = *rec.boards;
  CScanTable table = boards.MakeScanTable();
  ScanRecording(rec, table);

  struct SExpect {
    int16_t number;
    int selected;
    int32_t firstStamp;
    double first, last;
  };
  // Paired: 2 samples of each channel per item, so the last of the second item
  // is 1002 + 1. Spikes start pre samples before their trigger.
  const SExpect expected[] = {{10001, 1, 1000, 1.0, 1.003},
                              {10002, 1, 1000, 1.0, 1.003},
                              {10003, 1, 2000, 2.0, 6.005},
                              {11001, 1, 2500, 2.5, 2.5},
                              {10004, 0, -1, -1.0, -1.0}};
  ASSERT_EQ(table.size(), 5u);
  for (const SExpect& e : expected) {
    SCOPED_TRACE(e.number);
    const AChannel* channel = boards.FindChannel(e.number);
    EXPECT_EQ(channel->m_bSelected, e.selected);
    EXPECT_DOUBLE_EQ(channel->m_dFirstTime, e.first);
    EXPECT_DOUBLE_EQ(channel->m_dLastTime, e.last);
    bool found = false;
    for (const SScanTableEntry& entry : table)
      if (entry.number == uint16_t(e.number)) {
        EXPECT_EQ(entry.firstTimeStamp, e.firstStamp);
        found = true;
      }
    EXPECT_TRUE(found);
  }
  EXPECT_DOUBLE_EQ(boards.m_dRecordingStart, 1.0);
  EXPECT_DOUBLE_EQ(boards.m_dRecordingEnd, 6.005);
  EXPECT_EQ(boards.GetBoard(0)->GetPort(0)->m_bSelected, 1);
  EXPECT_EQ(boards.GetBoard(0)->GetPort(0)->m_nItemCount, 2);
  EXPECT_EQ(boards.m_nEraseCount, 0);

  // The paired carrier prints its even words, the partner its odd words.
  boards.FindChannel(10003)->m_bSelected = 0;
  boards.FindChannel(11001)->m_bSelected = 0;
  boards.GetBoard(0)->GetPort(0)->m_bSelected = 0;
  EXPECT_EQ(ConvertToText(rec),
            "Info Contin \t10001 \t1.00000000  \t4 \tCarrier \t152.58789 \t1.000 \n"
            "Info Contin \t10002 \t1000.00000000  \t6 \tPartner \t152.58789 \t1.000\n"
            "Contin \t10001 \t       1000 \t \t 1 3\n"
            "Contin \t10002 \t       1000 \t \t 2 4\n"
            "Contin \t10001 \t       1002 \t \t 1 3\n"
            "Contin \t10002 \t       1002 \t \t 2 4\n");
}

// The first times and the recording start follow the lowest item stamp,
// wherever it comes, on every scan: also when only the recording start or
// the partner's time was set back, or when the rate changed.
TEST(ScanPass, FirstTimesFollowTheLowestStampOnEveryScan) {
  CScopedProgramHome home;
  CTempDir dir;
  CMapFileBuilder b = PairedBoard();
  b.BoardData(1, CBoardItems().Analog(10001, {1, 2, 3, 4}, 3000).Analog(10003, {0, 0, 0, 0, 0}, 4002));
  b.BoardData(1, CBoardItems().Analog(10001, {1, 2, 3, 4}, 5000).Analog(10001, {1, 2, 3, 4}, 1000));
  b.BoardData(1, CBoardItems().Analog(10001, {1, 2, 3, 4}, 7000));
  b.EndMark();
  SLoadedRecording rec = Load(b, dir);
  CSetBoards& boards = *rec.boards;
  AChannel& carrier = *boards.FindChannel(10001);
  AChannel& partner = *boards.FindChannel(10002);
  const AChannel& level = *boards.FindChannel(10003);
  struct SCase {
    const char* name;
    std::function<void()> before;
    double carrierFirst, start;
  };
  const SCase cases[] = {
      {"first scan", [] {}, 1.0, 1.0},
      {"start set later", [&] { boards.m_dRecordingStart = 9.0; }, 1.0, 1.0},
      {"partner set back", [&] { partner.m_dFirstTime = -1.0; }, 1.0, 1.0},
      {"carrier at 2 kHz", [&] { carrier.m_fRate = 2.0f; }, 0.5, 0.5},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    c.before();
    ScanRecording(rec);
    EXPECT_DOUBLE_EQ(carrier.m_dFirstTime, c.carrierFirst);
    EXPECT_DOUBLE_EQ(partner.m_dFirstTime, c.carrierFirst);
    EXPECT_DOUBLE_EQ(level.m_dFirstTime, 4.0);
    EXPECT_DOUBLE_EQ(boards.m_dRecordingStart, c.start);
    EXPECT_DOUBLE_EQ(carrier.m_dLatestTime, 7001.0 / (carrier.m_fRate * 1000.0));
  }
}

TEST(ScanPass, GapsAndErasesAreTracedWithThePathAsWritten) {
  CScopedProgramHome home;
  CTempDir dir;
  const std::vector<int16_t> block(2000, 0);
  SChannelFields wide = Continuous(10005, "Wide", 2002);
  CMapFileBuilder g;
  g.Header({.appVersion = 60, .mapFormat = 3});
  g.System({.boards = 1, .groups = 0});
  g.Board({.channelRecords = 3, .analogIn = 2, .digitalIn = 32, .name = "DAP"});
  g.Channel(wide);  // 40 kHz
  g.Channel(Level(10002, "Spk", 0.05f, 0.1f));
  g.Channel(Digital(11017, "D17", 1.0f));
  // Items of 10005 start 3,000 and then 2,000 samples apart: only the first
  // step leaves samples out.
  g.BoardData(1, CBoardItems().Analog(10005, block, 0).Analog(10005, block, 3000).Analog(10005, block, 5000));
  g.BoardData(1, CBoardItems()
                     .Erase(10005, 10, 19)     // continuous: found by its gaps, not counted
                     .Erase(10002, 100, 139)   // a spike channel
                     .Erase(-1, 4000, 4999));  // the digital lines of port 1
  g.EndMark();
  SLoadedRecording rec = Load(g, dir);
  const std::string path = "/data/100%s%n%d.map";
  rec.boards->m_pPath = &path;
  rec.boards->FindChannel(10005)->m_bResumed = 1;
  ScanRecording(rec);

  EXPECT_EQ(ReadFileText(TraceFilePath()),
            "/data/100%s%n%d.map continue after channel Wide time 0.050sec\n"
            "/data/100%s%n%d.map:10005,Wide - erased samples: 2000 - 2999 (1000)(0.025sec)\n"
            "/data/100%s%n%d.map:10002,Spk - erased samples: 100 - 139 (40)(0.001sec)\n"
            "D17, erased from 4000 to 4999: 1000(1.000sec)\n");
  EXPECT_EQ(rec.boards->m_nEraseCount, 3);
  EXPECT_EQ(rec.boards->FindChannel(10005)->m_bResumed, 0);
}

TEST(ScanPass, StopsEarlyOnlyWithFullScanOff) {
  CScopedProgramHome home;
  CTempDir dir;
  CMapFileBuilder b = TwoContinuous(4);
  b.BoardData(1, CBoardItems().Analog(10001, {1, 2}, 0));
  b.BoardData(2, CBoardItems().Analog(20001, {1, 2}, 0));  // no such board: passed over
  b.BoardData(1, CBoardItems().Analog(10001, {1, 2}, 2).Analog(10002, {1, 2}, 2));
  b.BoardData(1, CBoardItems().Analog(10001, {1, 2}, 4));
  b.EndMark();
  for (int fullScan : {1, 0}) {
    SCOPED_TRACE(fullScan);
    SLoadedRecording rec = Load(b, dir);
    rec.boards->m_bFullScan = fullScan;
    EXPECT_EQ(ScanRecording(rec), fullScan ? 4 : 3);
    // Without the full scan the last times are not looked for.
    EXPECT_DOUBLE_EQ(rec.boards->FindChannel(10001)->m_dLastTime, fullScan ? 5.0 / 40000 : -1.0);
  }
}

TEST(ScanPass, DamagedItemsAreSkippedWithOneTraceLine) {
  CScopedProgramHome home;
  CTempDir dir;
  CMapFileBuilder b;
  b.Header({.appVersion = 60, .mapFormat = 3});
  b.System({.boards = 1, .groups = 0});
  b.Board({.channelRecords = 2, .analogIn = 1, .digitalIn = 16, .name = "DAP"});
  b.Channel(Continuous(10001, "A", 6));
  b.Channel(Digital(11001, "D1", 1.0f));
  b.BoardData(1, CBoardItems().Analog(10001, {1, 2, 3, 4}, 10).Code(10001, {1, 2}));  // second item cut
  b.ChannelData(11001, {1, 0});                                                       // digital without value
  b.ChannelData(12000, {1});                                                          // port item cut
  b.BoardData(1, CBoardItems().Code(7777, {}).Analog(10001, {5, 6, 7, 8}, 20));       // undecodable code
  b.EndMark();
  SLoadedRecording rec = Load(b, dir);
  ScanRecording(rec);
  std::remove(TraceFilePath().c_str());
  const std::string text = ConvertToText(rec);
  EXPECT_NE(text.find("Contin \t10001 \t         10 \t \t      1      2      3      4\n"), std::string::npos);
  EXPECT_EQ(text.find("Digital"), std::string::npos);
  EXPECT_EQ(text.find("DigPort"), std::string::npos);
  // The undecodable code takes the previous item's length (0 for the first
  // item), so the walk still reaches the next item.
  EXPECT_NE(text.find("Contin \t10001 \t         20 \t"), std::string::npos);
  EXPECT_EQ(ReadFileText(TraceFilePath()),
            "error dap data: item runs past the end of its block\t1.0,\t10.0,\n"
            "error dap data: item too short\t0.0,\t2.0,\t11001.0,\n"
            "error dap data: item too short\t0.0,\t1.0,\t12000.0,\n"
            "error dap data\t1.0,\t0.0,\t7777.0,\n");
}

// Most items are scanned by a shorter path; block by block, every change to
// what that path assumes must still give the full scan's values. Two
// continuous channels at 1 kHz, 4 samples an item (the last sample is the
// stamp + 3).
TEST(ScanPass, PlainItemsFollowChangesBetweenBlocks) {
  CScopedProgramHome home;
  CTempDir dir;
  CMapFileBuilder b = TwoContinuous(6, 1.0f);
  b.EndMark();
  SLoadedRecording rec = Load(b, dir);
  CSetBoards& boards = *rec.boards;
  const std::string path = "rec";
  boards.m_pPath = &path;
  AChannel& a = *boards.FindChannel(10001);
  AChannel& partner = *boards.FindChannel(10002);
  CContinAnalog& carrier = *a.AsContinuous();
  CScanTable table = boards.MakeScanTable();
  const auto scan = [&](const CBoardItems& items) {
    std::vector<uint8_t> bytes;
    for (uint16_t word : items.Words()) bytes.insert(bytes.end(), {uint8_t(word & 0xFF), uint8_t(word >> 8)});
    boards.ScanDataBlock(1, SMapWords{bytes.data(), uint32_t(items.Words().size())}, table);
  };
  const std::vector<int16_t> samples{1, 2, 3, 4};
  scan(CBoardItems().Analog(10001, samples, 1000).Analog(10002, samples, 1000));
  scan(CBoardItems().Analog(10001, samples, 1004).Analog(10002, samples, 1004));
  EXPECT_DOUBLE_EQ(boards.m_dRecordingEnd, 1.007);

  // The recording start set later is set again by the next item.
  boards.m_dRecordingStart = 9.0;
  scan(CBoardItems().Analog(10001, samples, 1008).Analog(10002, samples, 1008));
  EXPECT_DOUBLE_EQ(boards.m_dRecordingStart, 1.008);
  boards.m_dRecordingStart = 1.0;  // back to the scan's own
  // So is a channel's first time set back.
  partner.m_dFirstTime = -1.0;
  scan(CBoardItems().Analog(10002, samples, 1012));
  EXPECT_DOUBLE_EQ(partner.m_dFirstTime, 1.012);
  partner.m_dFirstTime = 1.0;

  // Resumed after a damaged record: traced at the channel's next item.
  a.m_bResumed = true;
  scan(CBoardItems().Analog(10001, samples, 1012));
  EXPECT_FALSE(a.m_bResumed);

  // Paired with B: the carrier's item sets B's times (2 samples each).
  carrier.m_nInterleave = 1;
  carrier.m_uPartner = 10002;
  scan(CBoardItems().Analog(10001, samples, 1016));
  EXPECT_DOUBLE_EQ(partner.m_dLatestTime, 1.017);
  EXPECT_DOUBLE_EQ(partner.m_dLastTime, 1.017);
  carrier.m_nInterleave = 0;

  // Without the full scan the last times stay; the latest time moves.
  boards.m_bFullScan = false;
  scan(CBoardItems().Analog(10001, samples, 1020));
  EXPECT_DOUBLE_EQ(a.m_dLatestTime, 1.023);
  EXPECT_DOUBLE_EQ(a.m_dLastTime, 1.017);
  EXPECT_DOUBLE_EQ(boards.m_dRecordingEnd, 1.017);
  boards.m_bFullScan = true;

  // At 2 kHz the same stamps are earlier times: the first times go down.
  a.m_fRate = 2.0f;
  scan(CBoardItems().Analog(10001, samples, 1024));
  EXPECT_DOUBLE_EQ(a.m_dFirstTime, 0.512);
  EXPECT_DOUBLE_EQ(boards.m_dRecordingStart, 0.512);
  EXPECT_DOUBLE_EQ(a.m_dLatestTime, 0.5135);

  // A gap after plain items: traced and counted.
  scan(CBoardItems().Analog(10001, samples, 1028).Analog(10001, samples, 1100));
  EXPECT_EQ(boards.m_nEraseCount, 1);

  // A new table takes the channel's next stamp as its first.
  table = boards.MakeScanTable();
  scan(CBoardItems().Analog(10001, samples, 1104));
  EXPECT_EQ(table[0].firstTimeStamp, 1104);
  EXPECT_EQ(table[1].firstTimeStamp, -1);

  EXPECT_EQ(ReadFileText(TraceFilePath()),
            "rec continue after channel A time 0.015sec\n"
            "rec:10001,A - erased samples: 1032 - 1099 (68)(0.034sec)\n");
}
