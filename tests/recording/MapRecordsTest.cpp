/*
 * Tests of the single-record readers: the header, system, board, channel, trigger, port, group and
 * data records, the type table and the forward-step rule. Each test writes records with
 * CMapFileBuilder, views one at its offset through At and reads it with the matching Read
 * function, under an SMapVersion from Version where the layout depends on the format. The cases
 * pin which bytes each reader takes at each record length, and what a field the record does not
 * hold reads as.
 */
#include <gtest/gtest.h>

#include "recording/MapRecords.h"
#include "tests/support/MapFileBuilder.h"

using namespace maprec;
using mapbuild::CMapFileBuilder;

namespace {

// The record at offset, as long as its length word says.
SRecordView At(const CMapFileBuilder& b, int64_t offset) {
  const auto& bytes = b.Bytes();
  // The view's length is the record's own little-endian length word, so a test that patches that
  // word changes the view as well. The offset is kept in the view because NextByLink and
  // NextByLength return file offsets: the tests compare them with offsets the builder returned.
  SRecordView v{bytes.data() + offset, le::GetU16(bytes.data(), size_t(offset)), offset};
  return v;
}

// Sets only the format and the application version and leaves every other field at its default,
// since these two numbers are all that the layout cases below vary.
SMapVersion Version(int mapFormat, int16_t appVersion) {
  SMapVersion v;
  v.mapFormat = mapFormat;
  v.appVersion = appVersion;
  return v;
}

}  // namespace

// The header's length decides which fields it holds. At 28 bytes the times read as -1.0 and the
// erase rows as -1; 36 bytes add the times and 40 add the erase rows. Format 4 is written every
// time but reads back as 4 only from a 60-byte record; at 28, 36, 40 and 62 bytes it reads as 1.
TEST(MapHeaderRecord, LengthDecidesFieldsAndMapFormat) {
  struct Case {
    uint16_t length;
    int mapFormat;
    bool times;
    bool eraseRows;
  } cases[] = {
      {28, 1, false, false}, {36, 1, true, false}, {40, 1, true, true},
      {60, 4, true, true},   {62, 1, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    CMapFileBuilder b;
    b.Header({.length = c.length, .appVersion = 52, .startTime = 1.5, .endTime = 9.25, .eraseRows = 7, .mapFormat = 4});
    SMapHeader h = ReadHeaderRecord(At(b, 0));
    EXPECT_EQ(h.mapFormat, c.mapFormat);
    EXPECT_EQ(h.appVersion, 52);
    EXPECT_EQ(h.startTime, c.times ? 1.5 : -1.0);
    EXPECT_EQ(h.endTime, c.times ? 9.25 : -1.0);
    EXPECT_EQ(h.eraseRows, c.eraseRows ? 7 : -1);
    EXPECT_EQ(h.time[0], 12);
    EXPECT_EQ(h.date[0], 1);
    // Bytes 2 and 3 of the date hold the year as a little-endian word.
    EXPECT_EQ(le::GetU16(h.date.data(), 2), 2020);
  }
}

TEST(MapHeaderRecord, FullRecordFields) {
  CMapFileBuilder b;
  // 0x8001 is 32769 as an unsigned word, and 32769 - 65536 = -32767 once it is read as a signed
  // 16-bit number.
  b.Header({.appVersion = 0x8001, .weekday = 3, .mapFormat = 3, .program = "Ostra"});
  SMapHeader h = ReadHeaderRecord(At(b, 0));
  EXPECT_EQ(h.appVersion, -32767);  // compared as a signed number
  EXPECT_EQ(h.weekday, 3);
  EXPECT_EQ(h.program, "Ostra");
  // The header's link points to offset 60, directly after a full-length header, where the next
  // record starts.
  EXPECT_EQ(NextByLink(At(b, 0)), 60);

  SRecordView header = At(b, 0);
  SMapVersion v = VersionOfHeader(&header);
  EXPECT_EQ(v.mapFormat, 3);
  EXPECT_FALSE(v.NewBoardLayout());
  // With no header record to read, the version falls back to format 1 and application version 0.
  SMapVersion none = VersionOfHeader(nullptr);
  EXPECT_EQ(none.mapFormat, 1);
  EXPECT_EQ(none.appVersion, 0);
}

TEST(MapVersion, LayoutRules) {
  struct Case {
    int mapFormat;
    int16_t app;
    bool newBoard, newDigital, erasesOnChannel;
    int portLayout;
  } cases[] = {
      {1, 0, false, false, true, 1},   {2, 52, false, false, false, 2}, {3, 53, false, true, false, 2},
      {3, 54, true, true, false, 2},   {3, 9, false, false, true, 2},   {4, 0, true, true, false, 4},
      {4, 9, true, true, false, 4},
  };
  // As these cases set them out, the new board layout needs format 4, or format 3 with app 54 (53
  // and 9 do not qualify). The new digital layout comes with format 4, or format 3 from app 53.
  // Only format 1 and format 3 with app 9 erase on the channel. The port layout is 1 for format 1,
  // 2 for formats 2 and 3, and 4 for format 4.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mapFormat << "/" << c.app);
    SMapVersion v = Version(c.mapFormat, c.app);
    EXPECT_EQ(v.NewBoardLayout(), c.newBoard);
    EXPECT_EQ(v.NewDigitalLayout(), c.newDigital);
    EXPECT_EQ(v.ErasesOnChannel(), c.erasesOnChannel);
    EXPECT_EQ(v.PortLayout(), c.portLayout);
  }
}

TEST(MapSystemRecord, CountsAndPlacement) {
  CMapFileBuilder b;
  // minX -4 and bottom -1 are written as signed words and have to come back negative. The record
  // is 34 bytes, so its link points to offset 34.
  b.System({.boards = 2, .groups = 1, .placement = {.flags = 2, .showCommand = 3, .minX = -4, .right = 640, .bottom = -1}});
  SMapSystem s = ReadSystemRecord(At(b, 0));
  EXPECT_EQ(s.boardCount, 2);
  EXPECT_EQ(s.groupCount, 1);
  EXPECT_EQ(s.placement.showCommand, 3);
  EXPECT_EQ(s.placement.minX, -4);  // sign-extended
  EXPECT_EQ(s.placement.right, 640);
  EXPECT_EQ(s.placement.bottom, -1);
  EXPECT_EQ(NextByLink(At(b, 0)), 34);
}

TEST(MapBoardRecord, TailPlacementByLayoutAndNameLength) {
  struct Case {
    std::string name;
    bool newLayout;
    uint32_t tailOffset;
  } cases[] = {
      {"DAP5200a", true, 74}, {"DAP52", true, 72}, {"DAP5200a", false, 70}, {"DAP52", false, 68},
  };
  // The tail starts 4 bytes later in the new layout, and 2 bytes later for the 8-letter name than
  // for the 5-letter one: 74, 72, 70 and 68. The record's length is always the tail offset plus a
  // 24-byte tail.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + (c.newLayout ? " new" : " old"));
    CMapFileBuilder b;
    b.Board({.channelRecords = 3, .analogIn = 2, .digitalIn = 16, .name = c.name, .newLayout = c.newLayout,
             .boardFlag = -2, .values = {1, -2, 3}, .value4 = 800.0f, .portRecords = 2});
    SRecordView r = At(b, 0);
    EXPECT_EQ(r.LengthField(), c.tailOffset + 24);
    SMapBoard board = ReadBoardRecord(r, Version(c.newLayout ? 4 : 3, 0));
    EXPECT_EQ(board.name, c.name);
    EXPECT_EQ(board.tailOffset, c.tailOffset);
    ASSERT_TRUE(board.tail.present);
    EXPECT_EQ(board.tail.boardFlag, -2);
    EXPECT_EQ(board.tail.values[1], -2);
    EXPECT_EQ(board.tail.value4, 800.0f);
    EXPECT_EQ(board.tail.portRecords, 2);
    EXPECT_EQ(board.channelRecords, 3);
    EXPECT_EQ(board.digitalIn, 16);
    EXPECT_EQ(board.defaultInt2, 0xE667);
    EXPECT_FLOAT_EQ(board.dapTime, 1.25f);
  }
}

TEST(MapBoardRecord, TailLengthDecidesFieldsAndMissingTailGivesDefaults) {
  struct Case {
    bool withTail;
    uint16_t tailLength;
    int16_t flag;
    int32_t value1;
    int32_t ports;
  } cases[] = {
      {false, 24, 1, 0, 0}, {true, 2, 1, 0, 0}, {true, 16, 5, 0, 0}, {true, 20, 5, 9, 0}, {true, 24, 5, 9, 3},
  };
  // Each tail field is read only when the tail's length covers it, and otherwise keeps its default
  // (flag 1, values 0, ports 0). A 2-byte tail is present but holds none of them, 16 bytes reach
  // the flag, 20 reach the first value and 24 reach the port count. With no tail at all, present
  // is false and the same defaults hold.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tailLength);
    CMapFileBuilder b;
    b.Board({.withTail = c.withTail, .tailLength = c.tailLength, .boardFlag = 5, .values = {9, 9, 9}, .portRecords = 3});
    SMapBoard board = ReadBoardRecord(At(b, 0), Version(4, 0));
    EXPECT_EQ(board.tail.present, c.withTail);
    EXPECT_EQ(board.tail.boardFlag, c.flag);
    EXPECT_EQ(board.tail.values[0], c.value1);
    EXPECT_EQ(board.tail.portRecords, c.ports);
  }
}

TEST(MapChannelRecord, EveryAnalogKindReadsItsFields) {
  CMapFileBuilder b;
  mapbuild::SChannelFields cont = mapbuild::Continuous(10003, "Cont", 802);
  cont.gainWord = 250;
  const int64_t c0 = b.Channel(cont);
  mapbuild::SChannelFields level = mapbuild::Level(10004, "Lev", 0.5f, 1.2f);
  level.level1 = 40000;
  level.level2 = -3;
  level.level3 = 1;
  level.gainWord = 1;
  const int64_t c1 = b.Channel(level);
  mapbuild::SChannelFields ext{.kind = mapbuild::EChannelKind::eExternalTrigger, .number = 10005, .name = "Ext",
                             .preMs = 1.0f, .postMs = 2.0f, .triggerId = 10001};
  const int64_t c2 = b.Channel(ext);
  mapbuild::SChannelFields disc{.kind = mapbuild::EChannelKind::eWindowDiscriminator, .number = 10006, .name = "WinDis",
                              .mode = 7, .autoScale = -1, .x0 = {-5, 6}, .y1 = {1, 2, -3}, .y2 = {4, -5, 6},
                              .windowValues = {7, 8, 9}};
  const int64_t c3 = b.Channel(disc);
  const SMapVersion v = Version(3, 60);

  // A gain word of 250 reads as a gain of 2.5, which is the word divided by 100.
  SMapChannel a = ReadChannelRecord(At(b, c0), v);
  EXPECT_EQ(a.kind, EMapChannelKind::eContinuous);
  EXPECT_EQ(a.number, 10003);
  EXPECT_EQ(a.itemLength, 802);
  EXPECT_TRUE(a.hasGain);
  EXPECT_FLOAT_EQ(a.gain, 2.5f);
  EXPECT_EQ(a.cont, 1000.0f);
  EXPECT_EQ(a.name, "Cont");
  EXPECT_EQ(a.spikeColor, 255);
  // Channel records chain by link: the continuous record's link lands on the level record that the
  // builder wrote next.
  EXPECT_EQ(NextByLink(At(b, c0)), c1);

  SMapChannel l = ReadChannelRecord(At(b, c1), v);
  EXPECT_EQ(l.kind, EMapChannelKind::eLevel);
  EXPECT_FLOAT_EQ(l.preWindowMs, 0.5f);
  EXPECT_FLOAT_EQ(l.postWindowMs, 1.2f);
  // 40000 comes back whole even though it lies beyond the signed 16-bit range.
  EXPECT_EQ(l.level1, 40000);
  EXPECT_EQ(l.level2, -3);
  EXPECT_EQ(l.level3, 1);
  // The level channel was written with gain word 1, yet it reads with no gain.
  EXPECT_FALSE(l.hasGain);
  EXPECT_EQ(l.autoScale, 1);
  EXPECT_EQ(l.name, "Lev");

  SMapChannel e = ReadChannelRecord(At(b, c2), v);
  EXPECT_EQ(e.kind, EMapChannelKind::eExternalTrigger);
  EXPECT_EQ(e.triggerId, 10001);
  EXPECT_EQ(e.name, "Ext");

  SMapChannel d = ReadChannelRecord(At(b, c3), v);
  EXPECT_EQ(d.kind, EMapChannelKind::eWindowDiscriminator);  // any mode above 2
  EXPECT_EQ(d.mode, 7);
  EXPECT_EQ(d.autoScale, -1);
  EXPECT_EQ(d.x0[0], -5);
  EXPECT_EQ(d.y1[2], -3);
  EXPECT_EQ(d.y2[1], -5);
  EXPECT_EQ(d.windowValues[2], 9);
  EXPECT_EQ(d.name, "WinDis");
  EXPECT_EQ(At(b, c3).LengthField(), 82 + 2 + 6);
}

TEST(MapChannelRecord, PairingWordOfContinuousChannels) {
  struct Case {
    int16_t word;
    int interleave;
    uint16_t partner;
    uint16_t pairing;
  } cases[] = {
      {4096 + 5, 1, 10005, 0},
      {999, 0, 0xFFFF, 999},
      {-999, 0, 0xFFFF, static_cast<uint16_t>(-999)},
      {1000, 0, 10000 + 1000, 0},
      {-(4096 + 5), -1, 10000 - 5, 0},
  };
  // Traced through these cases: 4096 + 5 gives interleave 1 and partner 10000 + 5. Its negative
  // gives interleave -1 and partner 10000 - 5. A word of 1000 makes partner 11000. Words of
  // smaller size, such as 999 or -999, stay in pairing as raw 16-bit values (-999 becomes 64537),
  // and the partner is 0xFFFF.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    CMapFileBuilder b;
    mapbuild::SChannelFields s = mapbuild::Continuous(10003, "C");
    s.pairing = c.word;
    b.Channel(s);
    SMapChannel ch = ReadChannelRecord(At(b, 0), Version(3, 60));
    EXPECT_EQ(ch.interleave, c.interleave);
    EXPECT_EQ(ch.partner, c.partner);
    EXPECT_EQ(ch.pairing, c.pairing);
  }
}

TEST(MapChannelRecord, DigitalLayoutFollowsVersion) {
  struct Case {
    int mapFormat;
    int16_t app;
    bool newLayout;
  } cases[] = {{3, 52, false}, {3, 53, true}, {4, 0, true}};
  // Status is read only in the new digital layout, from format 3 app 53 on or in format 4; under
  // app 52 it reads 0 although 9 was written. The rate and the save trigger are read in both
  // layouts.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.app);
    CMapFileBuilder b;
    mapbuild::SChannelFields s = mapbuild::Digital(11001, "Din1", 2.5f);
    s.newDigitalLayout = c.newLayout;
    s.status = 9;
    s.saveTrigger = -2;
    b.Channel(s);
    SMapChannel ch = ReadChannelRecord(At(b, 0), Version(c.mapFormat, c.app));
    EXPECT_EQ(ch.kind, EMapChannelKind::eDigital);
    EXPECT_EQ(ch.name, "Din1");
    EXPECT_EQ(ch.status, c.newLayout ? 9 : 0);
    EXPECT_FLOAT_EQ(ch.rateKHz, 2.5f);
    EXPECT_EQ(ch.saveTrigger, -2);
    EXPECT_EQ(ch.duration, 1000.0f);
  }
}

TEST(MapChannelRecord, CompactDigitalAndEndOfChannels) {
  CMapFileBuilder b;
  const int64_t s = b.CompactDigital(11002, 1.5f, "Dg");  // even name length
  mapbuild::SChannelFields none = mapbuild::Continuous(0, "x");
  none.inputFlag = 0;
  const int64_t end = b.Channel(none);

  // The compact digital record with its two-letter name is 18 bytes long. It carries no digital
  // fields of the full layout, and its colour and input come back as 125 and 1 without being
  // written.
  EXPECT_EQ(At(b, s).LengthField(), 18);
  SMapChannel c = ReadChannelRecord(At(b, s), Version(4, 0));
  EXPECT_TRUE(c.compact);
  EXPECT_EQ(c.kind, EMapChannelKind::eDigital);
  EXPECT_EQ(c.number, 11002);
  EXPECT_EQ(c.spikeColor, 125);
  EXPECT_EQ(c.input, 1);
  EXPECT_FLOAT_EQ(c.rateKHz, 1.5f);
  EXPECT_EQ(c.name, "Dg");
  EXPECT_FALSE(c.hasDigitalFields);

  // In the old board layout 'S' is not recognised: the record reads as a '2'.
  EXPECT_FALSE(ReadChannelRecord(At(b, s), Version(3, 50)).compact);

  // A channel record whose input flag is 0 reads as no channel at all, and this is how the end of
  // the channel records shows.
  EXPECT_FALSE(ReadChannelRecord(At(b, end), Version(3, 60)).isChannel);
}

TEST(MapTriggerRecord, MembersModesAndClamp) {
  CMapFileBuilder b;
  const int64_t t0 = b.Trigger({.id = 10001, .members = {{10001, 0}, {10002, 1}, {10003, 2}}, .name = "T1"});
  const int64_t t1 = b.Trigger({.id = 2, .members = {{1, 3}}, .announced = 9, .name = "Many"});
  SMapTrigger t = ReadTriggerRecord(At(b, t0));
  // Each member's mode takes 2 bits, the first member lowest: 0 + (1 << 2) + (2 << 4) = 0x24, in
  // the low byte at offset 12.
  EXPECT_EQ(b.Bytes()[size_t(t0) + 12], 0x24);  // mode word 0x0024
  EXPECT_EQ(t.id, 10001);
  ASSERT_EQ(t.members.size(), 3u);
  EXPECT_EQ(t.members[0].mode, 0);
  EXPECT_EQ(t.members[1].mode, 1);
  EXPECT_EQ(t.members[2].mode, 2);
  EXPECT_EQ(t.members[2].channel, 10003);
  EXPECT_EQ(t.name, "T1");
  SMapTrigger many = ReadTriggerRecord(At(b, t1));
  // Nine members are announced but only one is written; the reader stops at 8 entries, so the name
  // still reads whole.
  EXPECT_EQ(many.members.size(), 8u);  // room for 8, never into the name
  EXPECT_EQ(many.name, "Many");
}

TEST(MapPortRecord, LayoutsByMapFormat) {
  CMapFileBuilder b;
  const int64_t p1 = b.Port({.layout = 1, .name = "Old"});
  const int64_t p2 = b.Port({.layout = 2, .boardNumber = 1, .id = -3, .status = 7, .name = "Mid"});
  const int64_t p4 = b.Port({.layout = 4, .boardNumber = 1, .id = 12002, .rateKHz = 2.0f, .status = 5, .name = "New"});

  SMapPort a = ReadPortRecord(At(b, p1), Version(1, 0));
  // The layout-1 port record has no status field, so its status reads -1.
  EXPECT_EQ(a.status, -1);
  EXPECT_EQ(a.name, "Old");
  SMapPort m = ReadPortRecord(At(b, p2), Version(3, 60));
  EXPECT_EQ(m.status, 7);
  EXPECT_EQ(m.id, -3);
  EXPECT_EQ(m.name, "Mid");
  // 16 bytes plus the three-letter name make 19, which rounds up to the next even length, 20.
  EXPECT_EQ(At(b, p2).LengthField(), 20);  // 16 + 3, even
  // A port record is stepped over by its length, never by its offset 4.
  EXPECT_EQ(NextByLength(At(b, p2)), p4);
  SMapPort n = ReadPortRecord(At(b, p4), Version(4, 0));
  EXPECT_EQ(n.id, 12002);
  EXPECT_FLOAT_EQ(n.rateKHz, 2.0f);
  EXPECT_EQ(n.status, 5);
  EXPECT_EQ(n.name, "New");
  EXPECT_EQ(At(b, p4).LengthField(), 24);
}

TEST(MapGroupRecords, GroupAndSubGroup) {
  CMapFileBuilder b;
  const int64_t g = b.Group({.subGroupRecords = 2, .placement = {.showCommand = -3}});
  const int64_t s0 = b.SubGroup({.id = 1, .index = 0, .current = 1, .members = {10001, -2}, .name = "A"});
  const int64_t s1 = b.SubGroup({.id = 2, .index = 1, .announced = 12, .members = {10002}, .name = "B"});
  SMapGroup grp = ReadGroupRecord(At(b, g));
  EXPECT_EQ(grp.subGroupRecords, 2);
  EXPECT_EQ(grp.placement.showCommand, -3);
  // Option 1, location 0.75 and the name All_Channels are never set by the test, so the reader
  // returns the values the builder wrote by default.
  EXPECT_EQ(grp.option, 1);
  EXPECT_FLOAT_EQ(grp.location[2], 0.75f);
  EXPECT_EQ(grp.name, "All_Channels");
  EXPECT_EQ(NextByLink(At(b, g)), s0);
  SMapSubGroup sub = ReadSubGroupRecord(At(b, s0));
  EXPECT_EQ(sub.current, 1);
  EXPECT_EQ(sub.members, (std::vector<int16_t>{10001, -2}));
  EXPECT_EQ(sub.name, "A");
  // The second sub-group writes one member but announces 12. The reader takes the announced count,
  // capped at 8, not the single written member.
  SMapSubGroup clamped = ReadSubGroupRecord(At(b, s1));
  EXPECT_EQ(clamped.members.size(), 8u);
  EXPECT_EQ(clamped.name, "B");
}

TEST(MapRecordBounds, NamesAndFieldsNeverLeaveTheRecord) {
  // A channel whose name has no terminator and a record cut short: the name
  // stops at the end of the record, missing fields read as 0.
  CMapFileBuilder b;
  b.Channel(mapbuild::Continuous(10001, "ABCDEFG"));  // 38 + 2 + 7 -> 48 bytes
  std::vector<uint8_t> bytes = b.Bytes();
  // Overwriting the terminator and the two bytes after it leaves a name with no end inside the
  // record, and the reader stops at byte 48, the end of the view.
  bytes[45] = 'H';  // overwrite the NUL
  bytes[46] = 'I';
  bytes[47] = 'J';
  SRecordView r{bytes.data(), 48, 0};
  EXPECT_EQ(ReadChannelRecord(r, Version(3, 60)).name, "ABCDEFGHIJ");
  // A 30-byte view ends before the name and before the later fields, so each of them reads empty
  // or 0.
  SRecordView cut{bytes.data(), 30, 0};
  SMapChannel c = ReadChannelRecord(cut, Version(3, 60));
  EXPECT_EQ(c.name, "");
  EXPECT_EQ(c.cont, 0.0f);
  EXPECT_EQ(c.pairing, 0);  // offset 30 lies outside a 30-byte view

  // A default view holds no bytes: the board reader still returns an empty name and no tail.
  SRecordView empty;
  EXPECT_EQ(ReadBoardRecord(empty, Version(4, 0)).name, "");
  EXPECT_FALSE(ReadBoardRecord(empty, Version(4, 0)).tail.present);
}

TEST(MapLinks, ForwardStepsOnly) {
  // The arguments are the current offset, the next offset and the file's length. A step counts as
  // forward only when it moves ahead, lands on an even offset and stays inside the file.
  EXPECT_TRUE(IsForwardStep(0, 60, 1000));
  EXPECT_FALSE(IsForwardStep(60, 60, 1000));   // stands still
  EXPECT_FALSE(IsForwardStep(60, 10, 1000));   // goes back
  EXPECT_FALSE(IsForwardStep(60, 1000, 1000)); // leaves the file
  EXPECT_FALSE(IsForwardStep(60, 61, 1000));   // odd
  // 'b' lengths are signed: a huge length steps backwards and is refused.
  CMapFileBuilder b;
  b.Port({.layout = 2});
  // The word 0x8000 is 32768 unsigned but -32768 signed, so stepping by it from offset 100 would
  // go back before the record.
  b.PatchU16(0, 0x8000);
  SRecordView r{b.Bytes().data(), 20, 100};
  EXPECT_FALSE(IsForwardStep(100, NextByLength(r), 1000));
}

TEST(MapDataRecords, FieldsOfEveryKind) {
  CMapFileBuilder b;
  const int64_t d5 = b.AnalogData(10002, {1, -2, 3}, 0x12345678, 4);
  const int64_t d7 = b.BoardData(1, mapbuild::CBoardItems().Digital(11001, 99, 1));
  const int64_t d8 = b.Mark(10002, 0x1122334455667788ull);
  const auto stream = CMapFileBuilder::StreamRecord('C', 3, {1, 2});
  const int64_t dE = b.StreamEvent(4242, stream);
  const int64_t e4 = b.Record('E', {});

  SMapChannelData cd = ReadChannelDataRecord(At(b, d5));
  EXPECT_EQ(cd.unit, 4);
  EXPECT_EQ(cd.id, 10002);
  // Three samples and a 32-bit stamp make 5 words; the stamp starts at word 3, right after the
  // samples.
  ASSERT_EQ(cd.words.count, 5u);
  EXPECT_EQ(cd.words.I16(1), -2);
  EXPECT_EQ(cd.words.U32(3), 0x12345678u);
  EXPECT_EQ(NextByLength(At(b, d5)), d7);

  SMapBoardData bd = ReadBoardDataRecord(At(b, d7));
  EXPECT_EQ(bd.boardNumber, 1);
  EXPECT_EQ(bd.items.count, 4u);

  SMapMark m = ReadMarkRecord(At(b, d8));
  EXPECT_EQ(m.channel, 10002);
  EXPECT_EQ(m.time, 0x1122334455667788ull);

  SMapStreamEvent e = ReadStreamEventRecord(At(b, dE));
  EXPECT_TRUE(e.hasEvent);
  EXPECT_EQ(e.eventType, 'S');
  EXPECT_EQ(e.timeStamp, 4242u);
  ASSERT_EQ(e.streamBytes, stream.size());
  // The stream's first word gives its size in words, and its type letter follows at byte 2.
  EXPECT_EQ(le::GetU16(e.stream, 0), 4);  // size in words
  EXPECT_EQ(e.stream[2], 'C');
  // An 'E' record with no fields reads as holding no event.
  EXPECT_FALSE(ReadStreamEventRecord(At(b, e4)).hasEvent);
}

TEST(MapDataRecords, TypeTable) {
  struct Case {
    uint8_t type;
    EDataRecordClass expected;
  } cases[] = {
      {'5', EDataRecordClass::eData},     {'7', EDataRecordClass::eData},     {'8', EDataRecordClass::eData},
      {'E', EDataRecordClass::eData},     {'2', EDataRecordClass::eStepOver}, {'S', EDataRecordClass::eStepOver},
      {'9', EDataRecordClass::eStepOver}, {'0', EDataRecordClass::eStepOver}, {'a', EDataRecordClass::eStepOver},
      {'[', EDataRecordClass::eStepOver}, {'@', EDataRecordClass::eStepOver}, {'F', EDataRecordClass::eCorrupt},
      {'I', EDataRecordClass::eCorrupt},  {'P', EDataRecordClass::eCorrupt},  {'R', EDataRecordClass::eCorrupt},
      {'h', EDataRecordClass::eCorrupt},  {'b', EDataRecordClass::eCorrupt},  {'/', EDataRecordClass::eCorrupt},
      {0, EDataRecordClass::eCorrupt},    {0x80, EDataRecordClass::eCorrupt}, {0xFF, EDataRecordClass::eCorrupt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.type));
    EXPECT_EQ(ClassifyDataType(c.type), c.expected);
  }
  // The type '5' alone classes as data, but a record is corrupt when its length word is 2, or when
  // its length is the odd 7.
  const uint8_t shortRecord[] = {2, 0, '5', 0};
  EXPECT_EQ(ClassifyDataRecord(SRecordView{shortRecord, 4, 0}), EDataRecordClass::eCorrupt);
  const uint8_t oddRecord[] = {7, 0, '5', 0, 0, 0, 0};
  EXPECT_EQ(ClassifyDataRecord(SRecordView{oddRecord, 7, 0}), EDataRecordClass::eCorrupt);
}
