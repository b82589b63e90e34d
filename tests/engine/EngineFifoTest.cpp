/*
 * Drives the engine's message, mark, general event and command fifos. Records are queued with
 * SetData or AddCommand, then a time window is written into the output slots of COutputs, whose
 * map file DecodeMapRecords parses back. The helpers build raw little-endian records by hand:
 * board items of 16-bit words, 14-byte marks, and inline events with an 8-byte head. Each window
 * test pins which records are written, which stay queued for a later window, and which come too
 * late and are dropped.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/CommandsFifo.h"
#include "engine/GeneralEventsFifo.h"
#include "engine/MarksChannelFifo.h"
#include "engine/MessagesFifo.h"
#include "tests/engine/FifoOutputs.h"
#include "tests/engine/TraceFixture.h"

namespace {

// A board-block item: code and words.
std::vector<uint8_t> Item(std::initializer_list<int16_t> words) {
  // Each word takes two bytes, written little-endian at byte offset 2 × its index.
  std::vector<uint8_t> bytes(2 * words.size());
  size_t at = 0;
  for (int16_t w : words) le::PutI16(bytes.data(), 2 * at++, w);
  return bytes;
}

// The length 14 goes at byte 0, type '8' at byte 2, the channel at byte 4 and the 64-bit time at
// byte 6; byte 3 stays 0.
std::vector<uint8_t> Mark(int16_t channel, uint64_t time) {
  std::vector<uint8_t> mark(14, 0);
  le::PutU16(mark.data(), 0, 14);
  mark[2] = '8';
  le::PutI16(mark.data(), 4, channel);
  le::PutU64(mark.data(), 6, time);
  return mark;
}

// An inline event: head, then payload bytes.
std::vector<uint8_t> InlineEvent(uint32_t timeStamp, const std::vector<uint8_t>& payload) {
  // The length at byte 0 counts the whole event, head included, so a 3-byte payload gives 11. The
  // time stamp goes at bytes 4 to 7.
  std::vector<uint8_t> event(8 + payload.size());
  le::PutU16(event.data(), 0, static_cast<uint16_t>(event.size()));
  event[2] = 'E';
  event[3] = 'X';
  le::PutU32(event.data(), 4, timeStamp);
  std::copy(payload.begin(), payload.end(), event.begin() + 8);
  return event;
}

// The time stamp of an 'E' record, at offsets 4 to 7: the id field and the
// first body word.
uint32_t EventTimeStamp(const SMapRecord& record) {
  // For example, stamp 4242 has a high half of 0, so the id holds 4242 and body word 0 holds 0.
  return static_cast<uint16_t>(record.id) | static_cast<uint32_t>(le::GetU16(record.body.data(), 0)) << 16;
}

// The bytes are viewed as an event without copying, so the vector must outlive every use of the
// pointer.
const SKVEvent* AsEvent(const std::vector<uint8_t>& bytes) { return reinterpret_cast<const SKVEvent*>(bytes.data()); }

using EngineFifo = CTraceTest;

TEST_F(EngineFifo, MessagesWindow) {
  COutputs out;
  CMessagesFifo fifo(50);
  ASSERT_EQ(fifo.Create(), 1);
  std::vector<uint8_t> restart = Item({-444, 7});
  std::vector<uint8_t> erase = Item({-333, 1, 10, 0, 20, 0});
  ASSERT_TRUE(fifo.SetData(1, restart.data(), 4, 90, 0).IsOK());
  ASSERT_TRUE(fifo.SetData(2, restart.data(), 4, 150, 0).IsOK());
  ASSERT_TRUE(fifo.SetData(3, erase.data(), 12, 250, 0).IsOK());
  // Stamp 160 arriving after 250 is logged to the error trace but still queued, behind the 250
  // message.
  ASSERT_TRUE(fifo.SetData(-1, erase.data(), 12, 160, 0).IsOK());  // out of order: traced, queued
  EXPECT_EQ(TraceLines(DatedFile("err_trace.txt")),
            std::vector<std::string>{
                "Error in function CMessagesFifo::SetData() - Last Received TS 250 and Current TS 160"});

  // For window 100 to 200, the message at 90 lies before the start and is not written, which gives
  // the one log line. The message at 150 is written, and the one at 250 lies past the end and
  // halts the walk. m_nValue2 reports the window end.
  SStatus status = fifo.WriteGatedWindow(100, 200, out.slots, 3, nullptr, 1000.0);
  EXPECT_EQ(status.m_eCode, eOK);
  EXPECT_EQ(status.m_nValue2, 200);
  EXPECT_EQ(LogLines(), std::vector<std::string>{"Old4 10 100 90"});
  // The walk stops at the message at 250: the one at 160 behind it waits.
  EXPECT_EQ(fifo.GetCount(), 2);
  uint32_t board = 0, size = 0, ts = 0;
  ASSERT_NE(fifo.GetBlockAt(0, &board, &size, &ts, nullptr), nullptr);
  EXPECT_EQ(ts, 250u);
  EXPECT_EQ(board, 3u);
  EXPECT_EQ(size, 12u);
  // Widening the end to 300 releases 250 and then 160, in queue order.
  ASSERT_TRUE(fifo.WriteGatedWindow(100, 300, out.slots, 3, nullptr, 1000.0).IsOK());
  EXPECT_EQ(fifo.GetCount(), 0);

  // One '7' board block per item, the board as id; never a Plexon block.
  std::vector<SMapRecord> records = DecodeMapRecords(out.Map());
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].type, '7');
  // The record length is the item plus 6 bytes: 4 + 6 = 10 here, and 12 + 6 = 18 for the erase
  // item below.
  EXPECT_EQ(records[0].length, 10);
  EXPECT_EQ(records[0].sub, 0);
  EXPECT_EQ(records[0].id, 2);
  EXPECT_EQ(records[0].body, restart);
  EXPECT_EQ(records[1].length, 18);
  EXPECT_EQ(records[1].id, 3);
  EXPECT_EQ(records[2].id, -1);
  EXPECT_EQ(records[2].body, erase);
  EXPECT_TRUE(out.Plexon().empty());
}

TEST(EngineFifoMessages, ItemsOfAWrongLengthAreRefused) {
  CMessagesFifo fifo(4);
  std::vector<uint8_t> item = Item({-5, 1, 2, 3, 4, 5, 6});  // 14 bytes
  EXPECT_EQ(fifo.SetData(1, item.data(), 4, 10, 0).m_eCode, eNotCreated);  // before Create
  ASSERT_EQ(fifo.Create(), 1);
  // 14 bytes is more than this fifo takes, 3 is not a whole number of words, and a null pointer
  // with a size is refused. The two accepted calls, including the empty one, leave two items
  // queued.
  struct SCase {
    uint32_t size;
    const void* data;
    EStatusCode code;
  } cases[] = {
      {14, item.data(), eNoEnoughSpaceInBuffer}, {3, item.data(), eInvalidFormat}, {4, nullptr, eNullPointer},
      {12, item.data(), eOK},                    {0, nullptr, eOK},
  };
  for (const SCase& c : cases) EXPECT_EQ(fifo.SetData(1, c.data, c.size, 10, 0).m_eCode, c.code) << c.size;
  EXPECT_EQ(fifo.GetCount(), 2);
}

TEST_F(EngineFifo, MarksWindow) {
  COutputs out;
  CMarksChannelFifo fifo(50, 24000.0);
  ASSERT_EQ(fifo.Create(), 1);
  // Marks are queued in arrival order, so 60000 sits ahead of 49000.
  for (uint32_t ts : {47000u, 48000u, 60000u, 49000u}) ASSERT_TRUE(fifo.SetData(Mark(10003, ts).data()).IsOK());

  // cut 1: the walk stops at the mark after to, so the one at 49000 waits.
  SStatus status = fifo.WriteWindow(47500, 50000 - 1, out.slots, 3, 1, 24000.0);
  // The window runs from 47500 to 49999 in ticks. The mark at 47000 lies before it and is only
  // logged, 48000 is written, and m_nValue2 reports the window end.
  EXPECT_EQ(status.m_eCode, eOK);
  EXPECT_EQ(status.m_nValue2, 49999);
  EXPECT_EQ(fifo.GetCount(), 2);
  EXPECT_EQ(LogLines(), std::vector<std::string>{"Old3 500 47500 47000"});
  // cut 0: passed over, the later one goes.
  ASSERT_TRUE(fifo.WriteWindow(47500, 50000 - 1, out.slots, 3, 0, 24000.0).IsOK());
  // Only the mark at 60000 remains.
  EXPECT_EQ(fifo.GetCount(), 1);

  std::vector<SMapRecord> records = DecodeMapRecords(out.Map());
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].type, '8');
  EXPECT_EQ(records[0].length, 14);
  EXPECT_EQ(records[0].id, 10003);
  // Times are converted from ticks at 24000 Hz to ms and truncated: 48000 gives 2000, and 49000
  // gives 2041.67, written as 2041.
  EXPECT_EQ(le::GetU64(records[0].body.data(), 0), 2000u);  // milliseconds
  EXPECT_EQ(le::GetU64(records[1].body.data(), 0), 2041u);
  EXPECT_TRUE(out.Plexon().empty());

  EXPECT_EQ(fifo.SetData(nullptr).m_eCode, eNotCreated);
  std::vector<uint8_t> wrong = Mark(1, 5);
  le::PutU16(wrong.data(), 0, 16);
  // A length field of 16 instead of 14 is rejected as an invalid format.
  EXPECT_EQ(fifo.SetData(wrong.data()).m_eCode, eInvalidFormat);
  CMarksChannelFifo unbuilt(5, 1000.0);
  EXPECT_EQ(unbuilt.SetData(Mark(1, 5).data()).m_eCode, eNotCreated);
}

TEST(EngineFifoEvents, IntakeCopiesEveryEventInline) {
  // The element size of 256 bounds the whole event, head included.
  CGeneralEventsFifo fifo(10, 256);
  ASSERT_EQ(fifo.Create(), 1);
  EXPECT_EQ(fifo.GetElementSize(), 256);

  // An 'S' event carries its 20 data bytes by reference.
  std::vector<uint8_t> stream(20);
  for (size_t i = 0; i < stream.size(); ++i) stream[i] = static_cast<uint8_t>(0xA0 + i);
  // Length 28 is the 8-byte head plus the 20 referenced bytes. The zeroing below and the read-back
  // show the fifo copied them at intake.
  SKVEvent byReference{28, 'E', 'S', 4242, stream.data()};
  ASSERT_TRUE(fifo.SetData(&byReference).IsOK());
  stream.assign(stream.size(), 0);  // the caller's copy may go

  std::vector<uint8_t> tooLong = InlineEvent(10, std::vector<uint8_t>(292, 1));
  std::vector<uint8_t> headless(8, 0);
  headless[0] = 5;
  std::vector<uint8_t> odd = InlineEvent(10, {1, 2, 3});
  std::vector<uint8_t> empty(8, 0);
  // 300 bytes exceed 256, a length of 5 is shorter than the head, 11 is odd, and null gives
  // eNotCreated. A zero length is accepted and queued, then dropped when written.
  struct SCase {
    const char* what;
    const SKVEvent* event;
    EStatusCode code;
  } cases[] = {
      {"300 bytes with a largest size of 256", AsEvent(tooLong), eNoEnoughSpaceInBuffer},
      {"size 5", AsEvent(headless), eInvalidFormat},
      {"odd size", AsEvent(odd), eInvalidFormat},
      {"null", nullptr, eNotCreated},
      {"size 0: queued, dropped when written", AsEvent(empty), eOK},
  };
  for (const SCase& c : cases) EXPECT_EQ(fifo.SetData(c.event).m_eCode, c.code) << c.what;
  // The two queued events are the by-reference one and the empty one.
  EXPECT_EQ(fifo.GetCount(), 2);

  COutputs out;
  SStatus status = fifo.WriteWindow(0, 5000, out.slots, 3, 0, 24000.0);
  EXPECT_EQ(status.m_eCode, eOK);
  // For events, m_nValue2 carries the stamp of the written event, 4242, not the window end.
  EXPECT_EQ(status.m_nValue2, 4242);
  EXPECT_EQ(fifo.GetCount(), 0);
  std::vector<SMapRecord> records = DecodeMapRecords(out.Map());
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].type, 'E');
  EXPECT_EQ(records[0].sub, 'S');
  EXPECT_EQ(records[0].length, 28);
  EXPECT_EQ(EventTimeStamp(records[0]), 4242u);
  std::vector<uint8_t> expected(20);
  for (size_t i = 0; i < expected.size(); ++i) expected[i] = static_cast<uint8_t>(0xA0 + i);
  // Body word 0 is the high half of the stamp, so the copied payload starts at body byte 2 and
  // must match the original bytes, not the zeros.
  EXPECT_EQ(std::vector<uint8_t>(records[0].body.begin() + 2, records[0].body.end()), expected);

  CGeneralEventsFifo tiny(10, 6);
  // An element of 6 bytes cannot hold the 8-byte head, so Create fails and SetData then reports
  // eNotCreated.
  EXPECT_EQ(tiny.Create(), 0);  // no room for an event head
  EXPECT_EQ(tiny.SetData(AsEvent(empty)).m_eCode, eNotCreated);
}

TEST(EngineFifoEvents, WrittenInQueueOrderWhateverTheirTimeStamps) {
  CGeneralEventsFifo fifo(10, 256);
  ASSERT_EQ(fifo.Create(), 1);
  for (uint32_t ts : {100u, 300u, 150u, 50u})
    ASSERT_TRUE(fifo.SetData(AsEvent(InlineEvent(ts, {static_cast<uint8_t>(ts), 0}))).IsOK());

  COutputs out;
  // The first enabled slot without a file: nothing written.
  std::unique_ptr<CFileHandler> map = std::move(out.slots[0].m_pFileHandler);
  // Failing on the missing file leaves all four events queued.
  EXPECT_EQ(fifo.WriteWindow(0, 200, out.slots, 3, 0, 24000.0).m_eCode, eNotCreated);
  out.slots[0].m_pFileHandler = std::move(map);
  EXPECT_EQ(fifo.GetCount(), 4);

  // For window 60 to 200, walked in queue order, 100 is written. 300 lies past the end and stays,
  // without stopping the walk. 150 is written, and 50 lies before the start and is dropped.
  SStatus status = fifo.WriteWindow(60, 200, out.slots, 3, 0, 24000.0);
  EXPECT_EQ(status.m_eCode, eOK);
  EXPECT_EQ(status.m_nValue2, 150);
  std::vector<uint32_t> stamps;
  for (const SMapRecord& r : DecodeMapRecords(out.Map())) stamps.push_back(EventTimeStamp(r));
  EXPECT_EQ(stamps, (std::vector<uint32_t>{100, 150}));
  EXPECT_EQ(fifo.GetCount(), 1);  // 300 stays; 50 was stale
  EXPECT_TRUE(out.Plexon().empty());
}

TEST_F(EngineFifo, CommandsQueueAndDump) {
  CCommandsFifo fifo(5000);
  ASSERT_EQ(fifo.Create(), 1);
  uint32_t ts = 77;
  int32_t command = 99;
  // Popping an empty fifo returns null and leaves both outputs untouched.
  EXPECT_EQ(fifo.PopCommand(&ts, &command), nullptr);
  EXPECT_EQ(ts, 77u);
  EXPECT_EQ(command, 99);
  EXPECT_EQ(fifo.Push(nullptr), nullptr);
  EXPECT_EQ(fifo.GetCount(), 0);

  // 5001 commands into room for 5000 drop the oldest, stamp 0. The head then has stamp 1 and
  // command 1 % 13 - 1 = 0.
  for (uint32_t i = 0; i < 5001; ++i) ASSERT_NE(fifo.AddCommand(i, static_cast<int32_t>(i % 13) - 1), nullptr);
  EXPECT_EQ(fifo.GetCount(), 5000);
  ASSERT_NE(fifo.GetCommandAt(0, &ts, &command), nullptr);
  EXPECT_EQ(ts, 1u);  // the first command was lost
  EXPECT_EQ(command, 0);
  ASSERT_NE(fifo.PopCommand(&ts, &command), nullptr);
  EXPECT_EQ(ts, 1u);
  EXPECT_EQ(fifo.GetCount(), 4999);
  // After the pop, 4999 commands remain at indices 0 to 4998, so index 4999 is out of range.
  EXPECT_EQ(fifo.GetCommandAt(4999, &ts, &command), nullptr);

  CCommandsFifo small(4);
  ASSERT_EQ(small.Create(), 1);
  small.AddCommand(10, NoCommand);
  small.AddCommand(20, ChangeDirectory);
  small.AddCommand(30, 12);
  small.Dump();
  // Command 12 has no name and dumps as Unknown.
  EXPECT_EQ(LogLines(), (std::vector<std::string>{
                            "**********************      Command Fifo      **********************",
                            "m_nConvertContinuousTS_____________1",
                            "m_fConvertASDTS____________________1.000000",
                            "m_dwMaxCommands____________________4",
                            "CommandsInFifo_____________________3",
                            "\tCommand0\t\tTimestamp 10\t\tNoCommand",
                            "\tCommand1\t\tTimestamp 20\t\tChangeDirectory",
                            "\tCommand2\t\tTimestamp 30\t\tUnknown",
                        }));
}

}  // namespace
