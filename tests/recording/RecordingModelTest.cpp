/*
 * Builds map files byte by byte with CMapFileBuilder, saves them in a temporary directory and
 * loads them through LoadRecording, then checks the model the loader makes: boards with their
 * channels, triggers and ports, and the groups held by CSetBoards. The TwoBoardMpx recording is
 * shared by the channel-by-channel test and the block-walker test, and the offset it reports must
 * equal the loaded dataOffset. Smaller files check how MapFormat and the application version
 * choose record layouts. A table of damaged files checks that loading keeps what came before the
 * damage, reports a definition error where it stops, and bounds every derived length.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "recording/BoardItemLookup.h"
#include "recording/ChanAnalExtTrigger.h"
#include "recording/ChanDigital.h"
#include "recording/ChannelLevel.h"
#include "recording/ContinAnalog.h"
#include "recording/SetBoards.h"
#include "recording/WindowDisc.h"
#include "tests/support/MapFileBuilder.h"
#include "tests/support/RecordingLoader.h"
#include "tests/support/TempDir.h"

using namespace mapbuild;

namespace {

// Saves the builder's bytes under name inside dir and hands that path to LoadRecording. Tests pass
// a name only when they want another file name, such as rec.mpx.
SLoadedRecording Load(const CMapFileBuilder& b, CTempDir& dir, const char* name = "rec.map") {
  const std::string path = dir.File(name);
  b.Save(path);
  return LoadRecording(path);
}

// Casts a channel to its concrete kind. A wrong kind records a non-fatal failure and yields
// nullptr.
template <class T>
T* As(AChannel* channel) {
  T* typed = dynamic_cast<T*>(channel);
  EXPECT_NE(typed, nullptr);
  return typed;
}

// Two boards of a MapFormat 4 recording with every channel kind, a trigger,
// a skipped record, ports from the board tails and one group.
CMapFileBuilder TwoBoardMpx(int64_t* dataStart) {
  CMapFileBuilder b;
  b.Header({.appVersion = 60, .mapFormat = 4, .program = "Ostra"});
  b.System({.boards = 2, .groups = 1});
  b.Board({.channelRecords = 5, .analogIn = 4, .digitalIn = 1, .triggerRecords = 1, .name = "DAP5200a",
           .portRecords = 2});
  // The loader turns pairing 4096 + 5 into partner 10005 with m_uPairing 0, and gain word 250 into
  // gain 2.5, as the test below expects.
  SChannelFields paired = Continuous(10001, "Pair", 202);
  paired.pairing = 4096 + 5;
  paired.gainWord = 250;
  b.Channel(paired);
  // Gain word 1 reads back as gain 0, and level1 to level3 become m_nLevel 300, m_nLevelMode -1
  // and m_bRms 1. At 40 kHz the 0.5 ms and 1.2 ms windows give 20 and 48 samples.
  SChannelFields level = Level(10002, "Spikes", 0.5f, 1.2f);
  level.gainWord = 1;
  level.level1 = 300;
  level.level2 = -1;
  level.level3 = 1;
  b.Channel(level);
  b.Channel({.kind = EChannelKind::eExternalTrigger, .number = 10003, .name = "Ext", .preMs = 0.25f,
             .postMs = 0.5f, .triggerId = 10001});
  b.Channel({.kind = EChannelKind::eWindowDiscriminator, .number = 10004, .name = "Win", .mode = 7,
             .level1 = 9, .autoScale = 1, .x0 = {3, 4}, .y1 = {1, 2, 3}, .y2 = {-1, -2, -3},
             .windowValues = {7, 8, 9}});
  b.CompactDigital(11001, 2.5f, "Sync");
  // 19999 is no channel of board 1, so that member keeps its mode 2 but gets a null channel
  // pointer.
  b.Trigger({.id = 10001, .members = {{10001, 0}, {10002, 1}, {19999, 2}}, .name = "Trg"});
  // Record kinds that are not definitions are passed over between the trigger and the ports
  // without a definition error.
  b.Skipped('F');
  b.Skipped('R', 12);
  b.Port({.layout = 4, .id = 12000, .rateKHz = 2.5f, .status = 3, .name = "Lines A"});
  b.Port({.layout = 4, .id = 12005, .rateKHz = 1.0f, .name = "Lines B"});  // ends board 1
  b.Board({.channelRecords = 2, .analogIn = 3, .name = "DAP5400", .portRecords = 1});
  b.Channel(Continuous(20003, "Second", 34));
  b.Channel(Digital(21002, "D2", 4.0f));
  b.Port({.layout = 4, .boardNumber = 2, .id = 22001, .name = "B2 lines"});
  // The second sub-group is marked current, which the test reads back as m_nCurrentSubGroup 2,
  // that sub-group's id.
  b.Group({.value = 4, .subGroupRecords = 2, .name = "All_Channels"});
  // Sub-group 1 lists 10001 twice. Sub-group 2 names 30001 and 10999, which no board has.
  b.SubGroup({.id = 1, .members = {10001, 10001, 10002}, .name = "first"});
  b.SubGroup({.id = 2, .current = 1, .members = {20003, 30001, 10999}, .name = "second"});
  *dataStart = b.Size();
  // dataStart was taken just before this record, so it is the offset of the first board-data
  // record. The 200 and 68 samples match the 202-word and 70-word items of 10001 and 10002.
  b.BoardData(1, CBoardItems()
                     .Analog(10001, std::vector<int16_t>(200, 1), 5)
                     .Port(12005, 1, 9)
                     .Digital(11001, 4, 1)
                     .Analog(10002, std::vector<int16_t>(68, 2), 7));
  b.EndMark();
  return b;
}

}  // namespace

TEST(RecordingModel, TwoBoardMpxChannelByChannel) {
  CTempDir dir;
  int64_t dataStart = 0;
  SLoadedRecording r = Load(TwoBoardMpx(&dataStart), dir, "rec.mpx");
  ASSERT_TRUE(r.opened);
  CSetBoards& set = *r.boards;
  EXPECT_EQ(set.DefinitionError(), "");
  ASSERT_EQ(r.boardCount, 2);
  EXPECT_EQ(r.dataOffset, dataStart);
  EXPECT_EQ(set.m_bPlacementInvalid, 0);
  EXPECT_EQ(set.m_placement.values.right, 600);

  CBoard& b1 = *set.GetBoard(0);
  EXPECT_EQ(b1.m_nBoardNumber, 1);
  EXPECT_EQ(b1.m_sTypeName, "DAP5200a");
  EXPECT_EQ(b1.m_nMapFormat, 4);
  EXPECT_EQ(b1.m_fDapTime, 1.25f);
  EXPECT_EQ(b1.m_nAnIn, 4);
  ASSERT_EQ(b1.GetChannelCount(), 5);
  // 5 channels x the highest rate (40 kHz).
  EXPECT_FLOAT_EQ(b1.m_fBoardRate, 200.0f);

  auto* pair = As<CContinAnalog>(b1.GetChannel(0));
  EXPECT_EQ(pair->m_nNumber, 10001);
  EXPECT_EQ(pair->m_sName, "Pair");
  EXPECT_EQ(pair->m_nInterleave, 1);
  EXPECT_EQ(pair->m_uPartner, 10005);
  EXPECT_EQ(pair->m_uPairing, 0);
  EXPECT_FLOAT_EQ(pair->m_fGain, 2.5f);
  EXPECT_EQ(pair->m_fRate, 40.0f);
  EXPECT_EQ(pair->m_fExportRate, 40.0f);
  EXPECT_EQ(pair->m_fSegmentMs, 1000.0f);
  EXPECT_EQ(pair->GetItemLength(), 202);
  EXPECT_EQ(pair->GetSamplesPerBlock(), 202);
  EXPECT_STREQ(pair->GetKindName(), "ContinAnalog");
  // 152.587890625 is 5.0 / 32768 × 10^6.
  EXPECT_EQ(pair->GetBitResolution(), 152.587890625);  // amplitude 5.0, recorded by "Ostra"
  // Old-file layout is still computed: 1000 ms at 40 kHz.
  EXPECT_EQ(pair->m_nOldBlockCount, 51);
  // 51 blocks of 785 samples hold 40035, the first block count to cover the 40000 samples of 1000
  // ms at 40 kHz. 50 blocks would hold only 39250.
  EXPECT_EQ(pair->m_nOldBlockSamples, 785);

  auto* level = As<CChannelLevel>(b1.GetChannel(1));
  EXPECT_EQ(level->m_nAutoScale, 1);
  EXPECT_EQ(level->m_fGain, 0.0f);
  EXPECT_EQ(level->m_nLevel, 300);
  EXPECT_EQ(level->m_nLevelMode, -1);
  EXPECT_EQ(level->m_bRms, 1);
  // 0.5 ms before the trigger at 40 kHz is 20 samples. With 48 after it and two more words, the
  // item is 70 words.
  EXPECT_EQ(int(level->GetPreTriggerSamples()), 20);
  EXPECT_EQ(level->GetItemLength(), 70);
  EXPECT_EQ(level->GetSamplesPerBlock(), 70);
  EXPECT_STREQ(level->GetKindName(), "Level");

  auto* ext = As<CChanAnalExtTrigger>(b1.GetChannel(2));
  ASSERT_NE(ext->m_pTrigger, nullptr);
  EXPECT_EQ(ext->m_pTrigger, b1.GetTrigger(0));
  // 0.25 ms and 0.5 ms at 40 kHz give 10 and 20 samples, plus the same two words.
  EXPECT_EQ(ext->GetItemLength(), 10 + 20 + 2);
  EXPECT_STREQ(ext->GetKindName(), "Triggered");

  auto* win = As<CWindowDisc>(b1.GetChannel(3));
  EXPECT_EQ(win->m_nMode, 7);
  EXPECT_EQ(win->m_nLevel, 9);
  EXPECT_EQ(win->m_nAutoScale, 1);
  EXPECT_EQ(win->m_nX0[1], 4);
  EXPECT_EQ(win->m_nY2[2], -3);
  EXPECT_EQ(win->m_uWindowFlags[0], 7);
  EXPECT_STREQ(win->GetKindName(), "WindowDiscriminator");

  auto* sync = As<CChanDigital>(b1.GetChannel(4));
  EXPECT_EQ(sync->m_nNumber, 11001);
  EXPECT_EQ(sync->m_nAnalog, 0);
  EXPECT_EQ(sync->m_nSpikeColor, 125);
  EXPECT_EQ(sync->m_fRate, 2.5f);
  EXPECT_EQ(sync->m_fDuration, 0.0f);  // not carried by 'S': the constructor's value
  EXPECT_EQ(sync->m_sName, "Sync");
  EXPECT_EQ(sync->GetItemLength(), 3);
  EXPECT_STREQ(sync->GetKindName(), "Digital Input");
  // The longest item on the board is the 202 words of channel 10001.
  EXPECT_EQ(b1.m_nMaxItemLength, 202);

  CTrigger& trigger = *b1.GetTrigger(0);
  EXPECT_EQ(trigger.m_nId, 10001);
  EXPECT_EQ(trigger.m_sName, "Trg");
  ASSERT_EQ(trigger.GetChannelCount(), 3);
  EXPECT_EQ(trigger.GetChannel(1)->m_nMode, 1);
  EXPECT_EQ(trigger.GetChannel(1)->m_pChannel, level);
  EXPECT_EQ(trigger.GetChannel(2)->m_nMode, 2);
  EXPECT_EQ(trigger.GetChannel(2)->m_pChannel, nullptr);  // 19999 is not on the board

  // Ports from MapFormat 4: count from the tail, codes from the records.
  ASSERT_EQ(b1.GetPortCount(), 2);
  EXPECT_EQ(b1.GetPort(0)->m_nCode, 12000);
  EXPECT_EQ(b1.GetPort(0)->m_nStatus, 3);
  EXPECT_EQ(b1.GetPort(0)->m_sName, "Lines A");
  EXPECT_EQ(b1.GetPort(1)->m_nCode, 12005);
  EXPECT_EQ(b1.GetPort(1)->m_fRate, 1.0f);

  CBoard& b2 = *set.GetBoard(1);
  EXPECT_EQ(b2.m_nBoardNumber, 2);
  ASSERT_EQ(b2.GetChannelCount(), 2);
  // CSetBoards searches every board, so numbers from both boards are found. 20001 is on neither
  // board.
  EXPECT_EQ(b2.FindChannel(20003), b2.GetChannel(0));
  EXPECT_EQ(set.FindChannel(20003), b2.GetChannel(0));
  EXPECT_EQ(set.FindChannel(21002), b2.GetChannel(1));
  EXPECT_EQ(set.FindChannel(10001), pair);
  EXPECT_EQ(set.FindChannel(20001), nullptr);
  EXPECT_EQ(set.FindPort(22001), b2.GetPort(0));
  EXPECT_EQ(set.FindPort(12005), b1.GetPort(1));
  EXPECT_EQ(set.FindPort(12001), nullptr);
  // Index 2 is past the two boards and yields nullptr.
  EXPECT_EQ(set.GetBoard(2), nullptr);

  // Groups: the duplicate member is appended twice; absent members are passed over.
  ASSERT_EQ(set.GetGroupCount(), 1);
  CGroupChannel& group = *set.GetGroup(0);
  EXPECT_EQ(group.m_sName, "All_Channels");
  EXPECT_EQ(group.m_nValue, 4);
  EXPECT_EQ(group.m_bNewGroup, 0);
  EXPECT_EQ(group.m_nCurrentSubGroup, 2);
  ASSERT_EQ(group.GetSubGroupCount(), 2);
  CSubGroupChannel& first = *group.GetSubGroup(0);
  ASSERT_EQ(first.GetChannelCount(), 3);
  EXPECT_EQ(first.GetChannel(0), pair);
  // The duplicate 10001 takes two places in the list, and the channel's back pointers name this
  // first sub-group.
  EXPECT_EQ(first.GetChannel(1), pair);
  EXPECT_EQ(pair->m_pSubGroup, &first);
  EXPECT_EQ(pair->m_pGroup, &group);
  CSubGroupChannel& second = *group.FindSubGroup(2);
  ASSERT_EQ(second.GetChannelCount(), 1);
  EXPECT_EQ(second.GetChannel(0), b2.GetChannel(0));
  // A channel in no sub-group keeps null group links.
  EXPECT_EQ(sync->m_pSubGroup, nullptr);
}

TEST(RecordingModel, BoardLookupLetsTheWalkerSplitABlock) {
  CTempDir dir;
  int64_t dataStart = 0;
  SLoadedRecording r = Load(TwoBoardMpx(&dataStart), dir, "rec.mpx");
  const SRecordResult record = r.file->GetRecordAt(r.dataOffset);
  ASSERT_TRUE(record);
  const maprec::SMapBoardData block = maprec::ReadBoardDataRecord(record.view);
  // The block's board number counts from 1, hence the - 1. The lookup gives the walker the length
  // of each item code from that board's definitions.
  CBoardItemLookup lookup(*r.boards, r.boards->GetBoard(block.boardNumber - 1));
  maprec::CBoardItemWalker walker(block.items, r.mapFormat, lookup);
  std::vector<std::pair<int16_t, uint32_t>> items;  // code, words
  maprec::SBoardItem item;
  while (walker.Next(item)) items.push_back({item.code, item.words.count});
  EXPECT_FALSE(walker.Overran());
  // Analog items are their samples plus two words (200 → 202, 68 → 70). The port item and the
  // digital item take 3 words each.
  const std::vector<std::pair<int16_t, uint32_t>> expected{{10001, 202}, {12005, 3}, {11001, 3}, {10002, 70}};
  EXPECT_EQ(items, expected);
}

TEST(RecordingModel, OneBoardMapFormat3) {
  CMapFileBuilder b;
  b.Header({.appVersion = 60, .mapFormat = 3, .program = "Ostrel5"});
  b.System({.boards = 1, .groups = 0});
  // Five channel records announced, two written: the first port record ends them.
  b.Board({.channelRecords = 5, .analogIn = 1, .digitalIn = 20, .portRecords = 3});
  b.Channel(Continuous(10001, "A1", 66));
  b.Channel(Digital(11017, "Line 17", 2.0f));
  // Layout 2 carries no codes: ids 0 and 1 end up as ports 12000 and 12001.
  b.Port({.layout = 2, .id = 0, .status = 9, .name = "first"});
  b.Port({.layout = 2, .id = 1, .name = "second"});
  b.Port({.layout = 2, .id = 2, .name = "no such port"});  // stepped over
  // Data begins right after the last port record. The three channel records that were announced
  // but never written do not shift it.
  const int64_t dataStart = b.Size();
  b.AnalogData(10001, {1, 2}, 0);
  b.EndMark();
  CTempDir dir;
  SLoadedRecording r = Load(b, dir);
  ASSERT_EQ(r.boardCount, 1);
  EXPECT_EQ(r.boards->DefinitionError(), "");
  EXPECT_EQ(r.dataOffset, dataStart);
  CBoard& board = *r.boards->GetBoard(0);
  ASSERT_EQ(board.GetChannelCount(), 2);
  auto* analog = As<CContinAnalog>(board.GetChannel(0));
  // 38.14697265625 is a quarter of the 152.587890625 that a file from "Ostra" gives.
  EXPECT_EQ(analog->GetBitResolution(), 38.14697265625);  // another program's file
  auto* digital = As<CChanDigital>(board.GetChannel(1));
  EXPECT_EQ(digital->m_sName, "Line 17");

  // 20 digital inputs make two ports, so the third port record finds no port.
  ASSERT_EQ(board.GetPortCount(), 2);
  EXPECT_EQ(board.GetPort(0)->m_nCode, 12000);
  EXPECT_EQ(board.GetPort(1)->m_nCode, 12001);
  EXPECT_EQ(board.GetPort(0)->m_sName, "first");
  EXPECT_EQ(board.GetPort(0)->m_nStatus, 9);
  EXPECT_EQ(board.GetPort(1)->m_sName, "second");
  // Line 17 is on port 1, which takes its rate.
  EXPECT_EQ(board.GetPort(0)->m_fRate, 0.0f);
  EXPECT_EQ(board.GetPort(1)->m_fRate, 2.0f);
  EXPECT_EQ(r.boards->FindPort(12001), board.GetPort(1));
}

TEST(RecordingModel, PortsBelowMapFormat4AreNamedByBoardAndIndex) {
  CMapFileBuilder b;
  b.Header({.mapFormat = 1});
  b.System({.boards = 1, .groups = 0});
  // 17 digital inputs make two ports, but only one port record follows.
  b.Board({.channelRecords = 0, .digitalIn = 17, .portRecords = 1});
  b.Port({.layout = 1, .name = "renamed"});
  b.EndMark();
  CTempDir dir;
  SLoadedRecording r = Load(b, dir);
  CBoard& board = *r.boards->GetBoard(0);
  ASSERT_EQ(board.GetPortCount(), 2);
  EXPECT_EQ(board.GetPort(0)->m_sName, "renamed");
  // Both ports read status -1, the one the record names and the one no record reached.
  EXPECT_EQ(board.GetPort(0)->m_nStatus, -1);
  // A port without a record is named from the board number and the port index.
  EXPECT_EQ(board.GetPort(1)->m_sName, "1-Port 1");
  EXPECT_EQ(board.GetPort(1)->m_nStatus, -1);
}

// The application version and MapFormat pick the board tail's place and the
// digital record's layout.
TEST(RecordingModel, LayoutSwitches) {
  // Each row places the board tail in the old or new spot and writes the digital record in the old
  // or new layout, then says whether the tail should be found. By the rows, version 53 of
  // MapFormat 3 finds the tail in the old spot, while version 54 and MapFormat 4 find it in the
  // new one. An old-layout digital record from version 52 gives status 0.
  struct Case {
    int16_t appVersion;
    uint8_t mapFormat;
    bool newBoard;    // where the builder puts the tail
    bool newDigital;  // where the builder puts the digital name
    bool tailFound;
  } cases[] = {
      {53, 3, false, true, true},  {54, 3, true, true, true},   {0, 4, true, true, true},
      {53, 3, true, true, false},  {54, 3, false, true, false}, {52, 3, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.appVersion << " / " << int(c.mapFormat) << " / " << c.newBoard);
    CMapFileBuilder b;
    b.Header({.appVersion = uint16_t(c.appVersion), .mapFormat = c.mapFormat});
    b.System({.boards = 1, .groups = 0});
    b.Board({.channelRecords = 1, .digitalIn = 16, .name = "DAPx", .newLayout = c.newBoard, .boardFlag = 7,
             .values = {11, 12, 13}, .portRecords = 0});
    SChannelFields d = Digital(11001, "Din");
    d.newDigitalLayout = c.newDigital;
    d.status = 5;
    b.Channel(d);
    b.EndMark();
    CTempDir dir;
    SLoadedRecording r = Load(b, dir);
    ASSERT_EQ(r.boardCount, 1);
    CBoard& board = *r.boards->GetBoard(0);
    // Flag 7 and third value 13 read back only when the loader looked for the tail where the
    // builder put it.
    EXPECT_EQ(board.m_nBoardFlag == 7 && board.m_nBoardValues[2] == 13, c.tailFound);
    ASSERT_EQ(board.GetChannelCount(), 1);
    auto* digital = As<CChanDigital>(board.GetChannel(0));
    EXPECT_EQ(digital->m_sName, "Din");
    EXPECT_EQ(digital->m_uStatus, c.newDigital ? 5 : 0);
  }
}

TEST(RecordingModel, CompactDigitalRecordNeedsTheNewBoardLayout) {
  for (int16_t appVersion : {53, 54}) {
    SCOPED_TRACE(appVersion);
    CMapFileBuilder b;
    b.Header({.appVersion = uint16_t(appVersion), .mapFormat = 3});
    b.System({.boards = 1, .groups = 0});
    // The compact 'S' digital record is read only with the new board layout, which MapFormat 3
    // uses from version 54.
    b.Board({.channelRecords = 1, .newLayout = appVersion >= 54});
    b.CompactDigital(11001, 1.0f, "Compact");
    b.EndMark();
    CTempDir dir;
    SLoadedRecording r = Load(b, dir);
    const CBoard& board = *r.boards->GetBoard(0);
    if (appVersion >= 54) {
      ASSERT_EQ(board.GetChannelCount(), 1);
      EXPECT_STREQ(board.GetChannel(0)->GetKindName(), "Digital Input");
      EXPECT_EQ(board.GetChannel(0)->m_nNumber, 11001);
    } else {
      // Read as a '2' record: its offset 10 holds the low half of the rate,
      // 0 for 1.0f, so it is no channel.
      EXPECT_EQ(board.GetChannelCount(), 0);
    }
  }
}

TEST(RecordingModel, MarksAndPortBuffers) {
  CMapFileBuilder b;
  b.Header({.mapFormat = 3});
  b.System({.boards = 1, .groups = 0});
  b.Board({.channelRecords = 2, .analogIn = 1, .digitalIn = 16});
  b.Channel(Continuous(10001, "A1"));
  b.Channel(Digital(11001, "D1"));
  b.EndMark();
  CTempDir dir;
  SLoadedRecording r = Load(b, dir);
  CBoard& board = *r.boards->GetBoard(0);
  // Only the mark for the analog number 10001 lands on that channel. The port code, the digital
  // channel and the unknown 10009 add nothing to it.
  board.AddMark(10001, 77);
  board.AddMark(12000, 78);  // a port code below MapFormat 4
  board.AddMark(11001, 79);  // digital channels keep no marks
  board.AddMark(10009, 80);
  auto* analog = As<CContinAnalog>(board.GetChannel(0));
  EXPECT_EQ(analog->m_aMarks, std::vector<uint32_t>{77});

  // Port 0 is code 12000 here, below MapFormat 4.
  CPort& port = *board.GetPort(0);
  port.m_nItemCount = 4;
  port.m_aTransitions.push_back({1, 1});
  // ResetPortBuffers clears only ports whose m_bSelected is set. Once a port is selected, its
  // transitions are emptied and room for m_nItemCount (4) entries is reserved.
  board.ResetPortBuffers();  // not selected: kept
  EXPECT_EQ(port.Entries(), 1);
  port.m_bSelected = 1;
  board.ResetPortBuffers();
  EXPECT_EQ(port.Entries(), 0);
  EXPECT_GE(port.m_aTransitions.capacity(), 4u);
}

// Damaged definitions: the reading ends or skips the damage, keeps what it
// read before it, and says what was wrong where it had to stop.
TEST(RecordingModel, DamagedDefinitions) {
  // Each row names the damage, builds the file and gives the expected board count, the channel
  // count of board 1, and whether DefinitionError is non-empty.
  struct Case {
    const char* name;
    std::function<void(CMapFileBuilder&)> build;
    int boards;
    int channelsOnBoard1;  // -1: not checked
    bool error;
  };
  // Writes the header and the system record. Boards and groups default to 1 and 0, and some rows
  // announce huge or negative counts instead.
  auto header = [](CMapFileBuilder& b, uint8_t mapFormat, uint16_t boards = 1, uint16_t groups = 0) {
    b.Header({.mapFormat = mapFormat});
    b.System({.boards = boards, .groups = groups});
  };
  const Case cases[] = {
      {"negative port count", [&](CMapFileBuilder& b) {
         header(b, 4);
         // A count of -1 port records sets the error, and the channel after it is not kept.
         b.Board({.channelRecords = 1, .portRecords = -1});
         b.Channel(Continuous(10001, "A"));
       }, 1, 0, true},
      {"absurd port count", [&](CMapFileBuilder& b) {
         header(b, 4);
         b.Board({.channelRecords = 1, .portRecords = 1000000});
         b.Channel(Continuous(10001, "A"));
       }, 1, 0, true},
      {"digital line beyond the ports", [&](CMapFileBuilder& b) {
         header(b, 3);
         b.Board({.channelRecords = 3, .digitalIn = 16});
         b.Channel(Digital(11017, "beyond"));
         b.Channel(Digital(11000, "line 0"));
         b.Channel(Digital(uint16_t(-5), "negative"));
       }, 1, 3, false},
      {"channel link pointing back", [&](CMapFileBuilder& b) {
         header(b, 3);
         b.Board({.channelRecords = 3, .analogIn = 3});
         b.Channel(Continuous(10001, "A"));
         const int64_t at = b.Channel(Continuous(10002, "B"));
         // B's link points at B itself. Loading keeps A and B and stops there with an error.
         b.SetLink(at, int32_t(at));
         b.Channel(Continuous(10003, "C"));
       }, 1, 2, true},
      {"link beyond the file", [&](CMapFileBuilder& b) {
         header(b, 3);
         b.Board({.channelRecords = 2, .analogIn = 2});
         const int64_t at = b.Channel(Continuous(10001, "A"));
         // A link far past the end of the file stops the reading after A.
         b.SetLink(at, 0x7FFFFFF0);
       }, 1, 1, true},
      {"skipped record of length 0", [&](CMapFileBuilder& b) {
         header(b, 4);
         b.Board({.channelRecords = 1, .portRecords = 1});
         b.Channel(Continuous(10001, "A"));
         const int64_t at = b.Skipped('P');
         // A zero length on a skipped record stops the reading with an error, and the channel
         // before it stays.
         b.PatchU16(at, 0);
         b.Port({.id = 12000});
       }, 1, 1, true},
      {"port record of negative length", [&](CMapFileBuilder& b) {
         header(b, 4);
         b.Board({.channelRecords = 0, .portRecords = 2});
         const int64_t at = b.Port({.id = 12000});
         // 0xFFF0 is the negative length the case name refers to. Neither port record is kept as a
         // channel, and the error is set.
         b.PatchU16(at, 0xFFF0);
         b.Port({.id = 12001});
       }, 1, 0, true},
      {"more port records than ports below MapFormat 4", [&](CMapFileBuilder& b) {
         header(b, 3);
         b.Board({.channelRecords = 0, .digitalIn = 1, .portRecords = 40});
         // One digital input gives one port. 40 announced and 3 written port records end without
         // an error.
         for (int i = 0; i < 3; ++i) b.Port({.layout = 2, .id = i});
       }, 1, 0, false},
      {"file ends inside the channels", [&](CMapFileBuilder& b) {
         header(b, 3, 2);
         b.Board({.channelRecords = 3, .analogIn = 3});
         b.Channel(Continuous(10001, "A"));
         b.Channel(Continuous(10002, "B"));
         // Cutting the last 10 bytes leaves B incomplete, so board 1 keeps only A and the second
         // announced board never appears.
         b.Truncate(size_t(b.Size() - 10));
       }, 1, 1, true},
      {"board count far above the boards", [&](CMapFileBuilder& b) {
         // 30000 boards are announced but only one is written, and the end mark closes the list
         // without an error.
         header(b, 3, 30000);
         b.Board({.channelRecords = 1, .analogIn = 1});
         b.Channel(Continuous(10001, "A"));
         b.EndMark();
       }, 1, 1, false},
      {"negative board count", [&](CMapFileBuilder& b) {
         // A negative board count yields no boards and no error.
         header(b, 3, uint16_t(-2));
         b.Board({.channelRecords = 1, .analogIn = 1});
       }, 0, -1, false},
      {"trigger and sub-group member counts above 8", [&](CMapFileBuilder& b) {
         header(b, 3, 1, 1);
         b.Board({.channelRecords = 1, .analogIn = 1, .triggerRecords = 1});
         b.Channel(Continuous(10001, "A"));
         // Announced member counts of 30 and 200 must still leave at most 8 members, as the checks
         // after each load require.
         b.Trigger({.members = {{10001, 1}}, .announced = 30});
         b.Group({.subGroupRecords = 1});
         b.SubGroup({.announced = 200, .members = {10001}});
       }, 1, 1, false},
      {"external trigger naming no trigger", [&](CMapFileBuilder& b) {
         header(b, 3);
         b.Board({.channelRecords = 1, .analogIn = 1});
         // Trigger id 10009 matches no trigger, yet the channel is kept without an error.
         b.Channel({.kind = EChannelKind::eExternalTrigger, .number = 10001, .triggerId = 10009});
       }, 1, 1, false},
      {"channel rate NaN", [&](CMapFileBuilder& b) {
         header(b, 3);
         b.Board({.channelRecords = 3, .analogIn = 3});
         b.Channel(Continuous(10001, "A"));
         SChannelFields nan = Continuous(10002, "nan");
         // A NaN rate ends the channel list with an error, and only A remains.
         nan.rateKHz = std::numeric_limits<float>::quiet_NaN();
         b.Channel(nan);
         b.Channel(Continuous(10003, "C"));
       }, 1, 1, true},
      {"digital rate infinite", [&](CMapFileBuilder& b) {
         header(b, 3);
         b.Board({.channelRecords = 2, .analogIn = 1, .digitalIn = 1});
         b.Channel(Continuous(10001, "A"));
         b.Channel(Digital(11001, "inf", std::numeric_limits<float>::infinity()));
       }, 1, 1, true},
      {"port rate infinite", [&](CMapFileBuilder& b) {
         header(b, 4);
         b.Board({.channelRecords = 1, .analogIn = 1, .portRecords = 1});
         b.Channel(Continuous(10001, "A"));
         // A negative infinite port rate sets the error while the channel before it stays.
         b.Port({.rateKHz = -std::numeric_limits<float>::infinity()});
       }, 1, 1, true},
      {"absurd windows and rates", [&](CMapFileBuilder& b) {
         header(b, 3);
         b.Board({.channelRecords = 3, .analogIn = 3});
         // Windows of 1e30 and -4 ms, a NaN pre-trigger time and a continuous length of 1e38 still
         // give three channels with an error. Their derived lengths must fall inside the bounds
         // checked below.
         b.Channel(Level(10001, "huge", 1e30f, -4.0f));
         SChannelFields nan = Level(10002, "nan", 0.0f, 0.0f);
         nan.preMs = std::numeric_limits<float>::quiet_NaN();
         b.Channel(nan);
         SChannelFields cont = Continuous(10003, "c");
         cont.cont = 1e38f;
         b.Channel(cont);
       }, 1, 3, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CMapFileBuilder b;
    c.build(b);
    CTempDir dir;
    SLoadedRecording r = Load(b, dir);
    ASSERT_TRUE(r.opened);
    EXPECT_EQ(r.boardCount, c.boards);
    EXPECT_EQ(!r.boards->DefinitionError().empty(), c.error) << r.boards->DefinitionError();
    if (c.channelsOnBoard1 >= 0) {
      ASSERT_GE(r.boardCount, 1);
      EXPECT_EQ(r.boards->GetBoard(0)->GetChannelCount(), c.channelsOnBoard1);
    }
    for (int i = 0; i < r.boards->GetBoardCount(); ++i) {
      CBoard& board = *r.boards->GetBoard(i);
      for (int k = 0; k < board.GetChannelCount(); ++k) {
        const AChannel& channel = *board.GetChannel(k);
        EXPECT_GE(channel.GetItemLength(), 0);
        // 2 * 32767 + 2 = 65536 words is the largest item length allowed, and pre-trigger samples
        // must stay within 0 to 32767.
        EXPECT_LE(channel.GetItemLength(), 2 * 32767 + 2);
        EXPECT_GE(channel.GetPreTriggerSamples(), 0.0f);
        EXPECT_LE(channel.GetPreTriggerSamples(), 32767.0f);
      }
      // Every trigger, like every sub-group below, must hold at most 8 members, whatever count its
      // record announced.
      for (int k = 0; k < board.GetTriggerCount(); ++k) EXPECT_LE(board.GetTrigger(k)->GetChannelCount(), 8);
    }
    for (int g = 0; g < r.boards->GetGroupCount(); ++g)
      for (int s = 0; s < r.boards->GetGroup(g)->GetSubGroupCount(); ++s)
        EXPECT_LE(r.boards->GetGroup(g)->GetSubGroup(s)->GetChannelCount(), 8);
  }
}
