/*
 * Tests the channel FIFO writers, which turn a block of samples, or a record that is already
 * built, into a map record and, for channel data, a Plexon block on each output slot that COutputs
 * provides. CProbeFifo stores raw blocks (a u32 time stamp, then samples) and stubs the other
 * virtuals, so what is tested is the base class's writing, block counting and time-stamp work.
 * Results are decoded from the slots' bytes, and one test reads the map slot back through
 * CRecordFile. Here slot 0 is the map output and slot 2 the Plexon one. The Plexon time factor
 * starts at -1, which yields 0 ticks, so tests set it before checking time stamps.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/ChannelFifo.h"
#include "engine/ChannelParams.h"
#include "engine/OutputSlot.h"
#include "platform/LeBytes.h"
#include "platform/ShellServices.h"
#include "recording/MapRecords.h"
#include "recording/RecordFile.h"
#include "tests/engine/FifoOutputs.h"
#include "tests/engine/TraceFixture.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"

namespace {

// A channel FIFO whose elements are raw blocks: u32 time stamp, then up to
// 'samples' 16-bit samples.
class CProbeFifo : public CChannelFifo {
 public:
  // samples sets how many 16-bit samples an element holds. withParams false makes GetChannelParams
  // return null, for the writers' no-parameters path.
  explicit CProbeFifo(int32_t samples = 8, bool withParams = true) : m_nSamples(samples), m_bParams(withParams) {
    m_Params.SetID(10003);
    m_Params.SetName("Ch3");
    m_Params.SetSamplingRate(1000.0f);
    m_Params.SetPlexonID(4);
  }
  // An element is a u32 time stamp plus m_nSamples samples, and there are four of them. The
  // default 8 samples give 4 + 16 = 20 bytes, the ElementSize the trace line reports.
  int Create() override { return CChannelFifo::Create(4 + 2 * m_nSamples, 4); }
  SStatus SetData(const void*) override { return SStatus(eOK); }
  // Takes the next element and stores the time stamp at offset 0, then count samples at offset 4.
  // GetAt reads these elements back.
  SStatus SetData(int32_t, const void* data, uint32_t count, uint32_t timeStamp, uint8_t) override {
    uint8_t* slot = TakeSlot();
    le::PutU32(slot, 0, timeStamp);
    std::memcpy(slot + 4, data, 2 * count);
    return SStatus(eOK);
  }
  // Gating, block, command and dump paths are stubbed to succeed or return null, since none of
  // these tests reaches them.
  SStatus WriteGatedWindow(uint32_t, uint32_t, SOutputSlot*, uint32_t, CChannelFifo*, double) override {
    return SStatus(eOK);
  }
  double GetSamplingRate() override { return m_Params.GetSamplingRate(); }
  uint32_t GetChannelId() override { return m_Params.GetID(); }
  uint32_t GetDigitalChannel() override { return 0; }
  void* GetBlockAt(int32_t, uint32_t*, uint32_t*, uint32_t*, uint8_t*) override { return nullptr; }
  void* PopCommand(uint32_t*, int32_t*) override { return nullptr; }
  void* GetCommandAt(int32_t, uint32_t*, int32_t*) override { return nullptr; }
  CChannelParams* GetChannelParams() override { return m_bParams ? &m_Params : nullptr; }
  void Dump() override {}

  CChannelParams m_Params;

 private:
  int32_t m_nSamples;
  bool m_bParams;
};

TEST(ChannelFifoWriters, AnalogBlockIntoMapAndPlexon) {
  COutputs out;
  CProbeFifo fifo;
  ASSERT_EQ(fifo.Create(), 1);
  fifo.SetPlexonTimeFactor(2.5);
  int16_t samples[3] = {-5, 32767, 100};
  SHead head('5', 0, 10003);
  // Three 2-byte samples are written at time stamp 100, with saving starting at 20.
  SStatus status = fifo.WriteAnalogData(out.slots, 3, head.bytes, samples, 3, 2, 100, 20, 200, 24000.0);
  EXPECT_EQ(status.m_eCode, eOK);
  // The last written time stamp is that of the last sample: 100 + 3 - 1 = 102.
  EXPECT_EQ(fifo.GetLastWrittenTimeStamp(), 102u);
  EXPECT_EQ(fifo.GetBlocksCount(), 1);

  const std::vector<uint8_t> map = out.Map();
  // The body is 6 bytes of samples plus a 4-byte time stamp, which is 10 bytes, so the record head
  // is 6 of the 16.
  ASSERT_EQ(map.size(), 16u);
  std::vector<SMapRecord> records = DecodeMapRecords(map);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].length, 16);
  EXPECT_EQ(records[0].type, '5');
  EXPECT_EQ(records[0].sub, 0);
  EXPECT_EQ(records[0].id, 10003);
  // Analog item: the samples, unscaled, then the u32 time stamp.
  EXPECT_EQ(Words(records[0].body, 0, 3), (std::vector<int16_t>{-5, 32767, 100}));
  EXPECT_EQ(le::GetU32(records[0].body.data(), 6), 100u);

  std::vector<SPlexonBlock> blocks = DecodePlexonBlocks(out.Plexon());
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].type, 5);
  EXPECT_EQ(blocks[0].upper, 0);
  EXPECT_EQ(blocks[0].timeStamp, 200u);  // (100 - 20) x 2.5 + 0.5
  EXPECT_EQ(blocks[0].channel, 4);
  EXPECT_EQ(blocks[0].unit, 0);
  EXPECT_EQ(blocks[0].waveforms, 1);
  EXPECT_EQ(blocks[0].words, 3);
  // Each sample is divided by 4 and rounded down: -5 gives -2 (from -1.25), 32767 gives 8191, 100
  // gives 25.
  EXPECT_EQ(blocks[0].data, (std::vector<int16_t>{-2, 8191, 25}));
  EXPECT_TRUE(out.Ced().empty());
}

TEST(ChannelFifoWriters, PlexonSamplesAreTheRecordedOnesDividedBy4RoundedDown) {
  COutputs out;
  CProbeFifo fifo(16);
  ASSERT_EQ(fifo.Create(), 1);
  fifo.SetPlexonTimeFactor(1.0);
  // Twelve samples: a run of eight and a rest of four.
  int16_t samples[12] = {-32768, -32767, -5, -4, -3, -1, 0, 1, 3, 32767, 7, -9};
  SHead head('5', 0, 10003);
  ASSERT_TRUE(fifo.WriteAnalogData(out.slots, 3, head.bytes, samples, 12, 2, 100, 20, 200, 24000.0).IsOK());
  std::vector<SPlexonBlock> blocks = DecodePlexonBlocks(out.Plexon());
  ASSERT_EQ(blocks.size(), 1u);
  // Rounding down holds for negatives too: -3 and -1 give -1, -9 gives -3 (from -2.25), and -32767
  // gives -8192 like -32768.
  EXPECT_EQ(blocks[0].data, (std::vector<int16_t>{-8192, -8192, -2, -1, -1, -1, 0, 0, 0, 8191, 1, -3}));
}

// Writes one record of each kind, eight in all: digital, port unstrobed, port strobed, two levels,
// messages, mark and event. Every writer counts its block.
TEST(ChannelFifoWriters, EachKindOfRecord) {
  COutputs out;
  CProbeFifo fifo;
  ASSERT_EQ(fifo.Create(), 1);
  fifo.SetPlexonTimeFactor(1.0);
  // The ASDTS factor scales the unstrobed port's Plexon time stamp: 9 x 3 gives the 27 checked
  // below.
  fifo.SetConvertASDTS(3.0);
  fifo.m_Params.SetStrobeForPlexon(0);

  int16_t value = 0x0003;
  SHead digital('5', 0, 11001);
  EXPECT_TRUE(fifo.WriteDigitalData(out.slots, 3, digital.bytes, &value, 1, 2, 7, 0, 100, 1000.0).IsOK());
  int16_t port = 0x0034;
  SHead portHead('5', 0, 12000);
  EXPECT_TRUE(fifo.WritePortData(out.slots, 3, portHead.bytes, &port, 1, 2, 9, 0, 100, 1000.0).IsOK());
  fifo.m_Params.SetStrobeForPlexon(1);
  EXPECT_TRUE(fifo.WritePortData(out.slots, 3, portHead.bytes, &port, 1, 2, 11, 0, 100, 1000.0).IsOK());
  int16_t spike[2] = {400, -400};
  SHead level('5', 2, 10001);
  EXPECT_TRUE(fifo.WriteLevelData(out.slots, 3, level.bytes, spike, 2, 2, 30, 0, 100, 1000.0).IsOK());
  SHead negativeUnit('5', 0xFE, 10001);
  EXPECT_TRUE(fifo.WriteLevelData(out.slots, 3, negativeUnit.bytes, spike, 2, 2, 31, 0, 100, 1000.0).IsOK());
  uint8_t item[4];
  le::PutI16(item, 0, -444);
  le::PutI16(item, 2, 77);
  SHead messages('7', 0, 1);
  EXPECT_TRUE(fifo.WriteMesData(out.slots, 3, messages.bytes, item, 4, 1, 50, 0, 100, 24000.0).IsOK());
  uint8_t mark[14] = {};
  le::PutU16(mark, 0, 14);
  mark[2] = '8';
  le::PutI16(mark, 4, 10003);
  le::PutU64(mark, 6, 2000);
  EXPECT_TRUE(fifo.WriteMarkerData(out.slots, 3, mark).IsOK());
  uint8_t event[12] = {};
  le::PutU16(event, 0, 12);
  event[2] = 'E';
  event[3] = 'S';
  le::PutU32(event, 4, 4242);
  le::PutU16(event, 8, 2);  // stream record: 2 words
  event[10] = 'M';
  EXPECT_TRUE(fifo.WriteEventData(out.slots, 3, event).IsOK());
  EXPECT_EQ(fifo.GetBlocksCount(), 8);
  // The last level block, at time stamp 31 with 2 samples, gives 31 + 2 - 1 = 32.
  EXPECT_EQ(fifo.GetLastWrittenTimeStamp(), 32u);  // messages do not move it

  std::vector<SMapRecord> records = DecodeMapRecords(out.Map());
  ASSERT_EQ(records.size(), 8u);
  // Digital: time stamp first, then the value.
  EXPECT_EQ(records[0].length, 12);
  EXPECT_EQ(records[0].id, 11001);
  EXPECT_EQ(le::GetU32(records[0].body.data(), 0), 7u);
  EXPECT_EQ(le::GetI16(records[0].body.data(), 4), 3);
  // Port: the value, then the time stamp.
  for (int i : {1, 2}) {
    EXPECT_EQ(records[i].length, 12);
    EXPECT_EQ(records[i].type, '5');
    EXPECT_EQ(le::GetI16(records[i].body.data(), 0), 0x34);
    EXPECT_EQ(le::GetU32(records[i].body.data(), 2), i == 1 ? 9u : 11u);
  }
  // Level: the unit in the sub-byte, samples then time stamp.
  EXPECT_EQ(records[3].sub, 2);
  // The 6-byte head, 2 samples and a u32 time stamp add up to 14 bytes.
  EXPECT_EQ(records[3].length, 14);
  EXPECT_EQ(Words(records[3].body, 0, 2), (std::vector<int16_t>{400, -400}));
  EXPECT_EQ(le::GetU32(records[3].body.data(), 4), 30u);
  // Messages: a board block holding the one item.
  EXPECT_EQ(records[5].type, '7');
  // The 6-byte head and one 4-byte item add up to 10 bytes, with no time stamp.
  EXPECT_EQ(records[5].length, 10);
  EXPECT_EQ(records[5].id, 1);
  EXPECT_EQ(Words(records[5].body, 0, 2), (std::vector<int16_t>{-444, 77}));
  // Marks and events unchanged.
  EXPECT_EQ(records[6].type, '8');
  EXPECT_EQ(records[6].length, 14);
  EXPECT_EQ(le::GetU64(records[6].body.data(), 0), 2000u);
  EXPECT_EQ(records[7].type, 'E');
  EXPECT_EQ(records[7].sub, 'S');
  EXPECT_EQ(records[7].length, 12);
  // The event body is the given record from byte 6 on, copied as it came.
  EXPECT_EQ(std::vector<uint8_t>(event + 6, event + 12), records[7].body);

  // Plexon gets the channel blocks only.
  std::vector<SPlexonBlock> blocks = DecodePlexonBlocks(out.Plexon());
  // Five blocks: the digital one, two ports and two levels. The messages, mark and event give
  // none.
  ASSERT_EQ(blocks.size(), 5u);
  EXPECT_EQ(blocks[0].type, 4);  // digital event with its value
  EXPECT_EQ(blocks[0].timeStamp, 7u);
  EXPECT_EQ(blocks[0].channel, 4);
  EXPECT_EQ(blocks[0].waveforms, 1);
  EXPECT_EQ(blocks[0].data, std::vector<int16_t>{3});
  EXPECT_EQ(blocks[1].timeStamp, 27u);  // not strobed: the ASDTS factor
  EXPECT_EQ(blocks[1].channel, 4);
  EXPECT_EQ(blocks[1].data, std::vector<int16_t>{0x34});
  // The strobed port's Plexon block is a type 4 event on channel 257, with the port value as its
  // unit and no data.
  EXPECT_EQ(blocks[2].type, 4);  // strobed: channel 257, value as unit, no data
  EXPECT_EQ(blocks[2].timeStamp, 11u);
  EXPECT_EQ(blocks[2].channel, 257);
  EXPECT_EQ(blocks[2].unit, 0x34);
  EXPECT_EQ(blocks[2].waveforms, 0);
  EXPECT_EQ(blocks[2].words, 0);
  EXPECT_EQ(blocks[3].type, 1);  // spike with the block's unit
  EXPECT_EQ(blocks[3].unit, 2);
  // The spike samples are divided by 4 like analog ones: 400 gives 100.
  EXPECT_EQ(blocks[3].data, (std::vector<int16_t>{100, -100}));
  // The sub-byte 0xFE is read as a signed unit, -2.
  EXPECT_EQ(blocks[4].unit, -2);
}

// Ticks are (timeStamp - from) as a 32-bit difference, times factor, plus 0.5, then truncated.
// (21-20) x 0.4 + 0.5 = 0.9 gives 0, and (22-20) x 0.25 + 0.5 = 1.0 gives 1. A negative factor
// gives 0.
TEST(ChannelFifoWriters, PlexonTimeStamps) {
  struct SCase {
    uint32_t timeStamp, from;
    double factor;
    uint32_t ticks;
  } cases[] = {
      {100, 20, 2.5, 200},
      {10, 20, 1.0, 4294967286u},  // before from: the wrapped difference
      {100, 0, -1.0, 0},           // no Plexon header written yet
      {21, 20, 0.4, 0},
      {22, 20, 0.25, 1},
      {0xFFFFFFFFu, 0, 2.0, 0xFFFFFFFEu},  // past 32 bits: the low part
  };
  for (const SCase& c : cases)
    EXPECT_EQ(PlexonTicks(c.timeStamp, c.from, c.factor), c.ticks) << c.timeStamp << " " << c.from;
}

// The map slot is disabled, and the Plexon slot's handler is closed and moved out, so neither gets
// bytes. A null slot array with count 0 writes nothing. Each of the three calls still counts a
// block.
TEST(ChannelFifoWriters, SlotsNotServedGetNothingButTheBlockCounts) {
  COutputs out;
  out.slots[0].m_bEnabled = 0;
  out.slots[2].m_pFileHandler->Close();
  std::unique_ptr<CFileHandler> plexon = std::move(out.slots[2].m_pFileHandler);
  CProbeFifo fifo;
  ASSERT_EQ(fifo.Create(), 1);
  int16_t samples[2] = {1, 2};
  SHead head('5', 0, 10003);
  EXPECT_TRUE(fifo.WriteAnalogData(out.slots, 3, head.bytes, samples, 2, 2, 5, 0, 10, 1.0).IsOK());
  EXPECT_TRUE(fifo.WriteAnalogData(nullptr, 0, head.bytes, samples, 2, 2, 5, 0, 10, 1.0).IsOK());
  uint8_t mark[14] = {14, 0, '8'};
  EXPECT_TRUE(fifo.WriteMarkerData(nullptr, 0, mark).IsOK());
  EXPECT_EQ(fifo.GetBlocksCount(), 3);
  EXPECT_TRUE(out.Map().empty());
  // The Plexon file was closed before any write, so it stays empty.
  EXPECT_TRUE(ReadFileBytes(out.Name(2)).empty());

  // Without channel parameters no Plexon block is written; the map record is.
  COutputs all;
  CProbeFifo bare(8, false);
  ASSERT_EQ(bare.Create(), 1);
  EXPECT_TRUE(bare.WriteAnalogData(all.slots, 3, head.bytes, samples, 2, 2, 5, 0, 10, 1.0).IsOK());
  // 6-byte head + 2 samples x 2 bytes + 4-byte time stamp = 14 bytes.
  EXPECT_EQ(all.Map().size(), 14u);
  EXPECT_TRUE(all.Plexon().empty());
}

TEST(ChannelFifoWriters, BlocksThatCannotFormARecordAreRefused) {
  COutputs out;
  CProbeFifo fifo(8);
  ASSERT_EQ(fifo.Create(), 1);
  int16_t samples[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  fifo.SetData(0, samples, 8, 100, 0);
  // Element 0 holds time stamp 100, then samples 1 to 8, so element + 4 points at those samples.
  uint8_t* element = fifo.GetAt(0);
  ASSERT_NE(element, nullptr);
  // large is big enough for the record-size cases below.
  std::vector<int16_t> large(40000, 1);
  SHead head('5', 0, 10003);
  uint8_t item[3] = {1, 2, 3};
  uint8_t shortEvent[8] = {6, 0, 'E', 'S'};
  // The first two bytes are the claimed length: 6 for the short event, and 9, an odd length, for
  // the other.
  uint8_t oddEvent[10] = {9, 0, 'E', 'S'};

  struct SCase {
    const char* what;
    SStatus status;
    EStatusCode code;
  } cases[] = {
      {"element holds 8 samples, 9 asked",
       fifo.WriteAnalogData(out.slots, 3, head.bytes, element + 4, 9, 2, 100, 0, 200, 1.0), eNoEnoughSpaceInBuffer},
      {"record past 16 bits",
       fifo.WriteAnalogData(out.slots, 3, head.bytes, large.data(), 32763, 2, 0, 0, 200, 1.0),
       eNoEnoughSpaceInBuffer},
      {"largest record", fifo.WriteLevelData(nullptr, 0, head.bytes, large.data(), 32762, 2, 0, 0, 200, 1.0), eOK},
      {"odd message record", fifo.WriteMesData(out.slots, 3, head.bytes, item, 3, 1, 0, 0, 200, 1.0),
       eNoEnoughSpaceInBuffer},
      {"4-byte items", fifo.WriteDigitalData(out.slots, 3, head.bytes, samples, 1, 4, 0, 0, 200, 1.0),
       eIllegalValues},
      {"no head", fifo.WritePortData(out.slots, 3, nullptr, samples, 1, 2, 0, 0, 200, 1.0), eNullPointer},
      {"no data", fifo.WritePortData(out.slots, 3, head.bytes, nullptr, 1, 2, 0, 0, 200, 1.0), eNullPointer},
      {"event shorter than its head", fifo.WriteEventData(out.slots, 3, shortEvent), eInvalidFormat},
      {"odd event", fifo.WriteEventData(out.slots, 3, oddEvent), eInvalidFormat},
      {"no mark", fifo.WriteMarkerData(out.slots, 3, nullptr), eNullPointer},
  };
  for (const SCase& c : cases) EXPECT_EQ(c.status.m_eCode, c.code) << c.what;
  // Refused calls are not counted, so only the largest record adds to the count. A failed disk
  // write is counted (see the next test).
  EXPECT_EQ(fifo.GetBlocksCount(), 1);  // the largest record only

  // An event whose length reaches past its queue element.
  le::PutU16(element, 0, 64);
  EXPECT_EQ(fifo.WriteEventData(out.slots, 3, element).m_eCode, eNoEnoughSpaceInBuffer);
  le::PutU16(element, 0, 20);  // the whole element
  EXPECT_EQ(fifo.WriteEventData(out.slots, 3, element).m_eCode, eOK);
  EXPECT_EQ(out.Map().size(), 20u);
  EXPECT_EQ(le::GetI16(element, 4), 1);  // samples untouched: no Plexon slot for events
}

TEST(ChannelFifoWriters, FailedWriteIsReportedAndTheBlockStillCounts) {
  COutputs out;
  // The map slot gets its own handler on /dev/full with no write buffer, so its write fails at
  // once.
  out.slots[0].m_pFileHandler = std::make_unique<CFileHandler>();
  out.slots[0].m_pFileHandler->SetWriteBufferBytes(0);  // every write reaches the disk
  ASSERT_EQ(out.slots[0].m_pFileHandler->Create("/dev/full").m_eCode, eOK);
  CProbeFifo fifo;
  ASSERT_EQ(fifo.Create(), 1);
  fifo.SetPlexonTimeFactor(1.0);
  int16_t samples[2] = {8, 12};
  SHead head('5', 0, 10003);
  // The failure comes back as code 19, and the block is counted anyway.
  EXPECT_EQ(fifo.WriteAnalogData(out.slots, 3, head.bytes, samples, 2, 2, 5, 0, 10, 1.0).m_eCode, 19);
  EXPECT_EQ(fifo.GetBlocksCount(), 1);
  // The Plexon slot after it is still written.
  std::vector<SPlexonBlock> blocks = DecodePlexonBlocks(out.Plexon());
  ASSERT_EQ(blocks.size(), 1u);
  // The Plexon samples are 8/4 and 12/4.
  EXPECT_EQ(blocks[0].data, (std::vector<int16_t>{2, 3}));
}

TEST(ChannelFifo, CreateResetAndBaseOperations) {
  CProbeFifo fifo;
  // The defaults are a Plexon factor of -1 and conversion factors of 1.0.
  EXPECT_EQ(fifo.GetPlexonTimeFactor(), -1.0);
  EXPECT_EQ(fifo.GetConvertContinuousTS(), 1.0);
  EXPECT_EQ(fifo.GetConvertASDTS(), 1.0);
  ASSERT_EQ(fifo.Create(), 1);
  fifo.SetPlexonTimeFactor(3.0);
  int16_t samples[1] = {1};
  SHead head('5', 0, 10003);
  fifo.WriteAnalogData(nullptr, 0, head.bytes, samples, 1, 2, 41, 0, 50, 1.0);
  fifo.IncrementBlocksCount();
  EXPECT_EQ(fifo.GetBlocksCount(), 2);
  // Calling Create again clears the block count and puts the Plexon factor back to -1. An element
  // size of 0 makes the base Create return 0.
  EXPECT_EQ(fifo.Create(), 1);
  EXPECT_EQ(fifo.GetBlocksCount(), 0);
  EXPECT_EQ(fifo.GetPlexonTimeFactor(), -1.0);
  EXPECT_EQ(fifo.CChannelFifo::Create(0, 4), 0);

  CManualClock clock;
  CScopedClock scope(clock);
  clock.Advance(5000);
  ASSERT_EQ(fifo.Create(), 1);
  fifo.SetData(0, samples, 1, 3, 0);
  fifo.WriteAnalogData(nullptr, 0, head.bytes, samples, 1, 2, 41, 0, 50, 1.0);
  fifo.SetLastCheckedTimeStamp(77);
  // One sample at time stamp 41 gives 41 + 1 - 1 = 41.
  EXPECT_EQ(fifo.GetLastWrittenTimeStamp(), 41u);
  // Reset empties the queue and clears the block count and both time stamps, but keeps the
  // capacity of 4. The checked tick reads 3000 under this clock.
  fifo.Reset();
  EXPECT_EQ(fifo.GetCount(), 0);
  EXPECT_EQ(fifo.GetCapacity(), 4);
  EXPECT_EQ(fifo.GetBlocksCount(), 0);
  EXPECT_EQ(fifo.GetLastWrittenTimeStamp(), 0u);
  EXPECT_EQ(fifo.GetLastCheckedTimeStamp(), 0u);
  EXPECT_EQ(fifo.GetLastCheckedTick(), 3000u);

  // With no slots the window write succeeds, with value1 0 and value2 the window end, 90.
  SStatus window = fifo.WriteWindow(10, 90, nullptr, 0, 0, 1000.0);
  EXPECT_EQ(window.m_eCode, eOK);
  EXPECT_EQ(window.m_nValue1, 0);
  EXPECT_EQ(window.m_nValue2, 90);
  EXPECT_EQ(fifo.MakePlxEventTimeStamp(12), 12u);
  EXPECT_EQ(fifo.AddCommand(1, 1), nullptr);
  fifo.SetRateDivider(0.002);  // 1 / (1000 x 0.002) + 0.5
  // 1000 x 0.002 = 2, and 1/2 + 0.5 = 1.0, which gives 1.
  EXPECT_EQ(fifo.GetRateDivider(), 1);
  fifo.SetRateDivider(0.0);
  // A divider of 0 gives 0 rather than dividing by zero.
  EXPECT_EQ(fifo.GetRateDivider(), 0);
}

using ChannelFifoTrace = CTraceTest;

// The trace file is named name_ID.txt in the trace folder. Each line starts with the clock tick
// padded to 10 characters and " | ". Reset turns tracing off, so later lines are dropped.
TEST_F(ChannelFifoTrace, OwnTraceFileInTheTraceFolder) {
  CProbeFifo fifo;
  fifo.OpenTraceFile();
  EXPECT_EQ(fifo.IsTraceOn(), 1);
  ASSERT_EQ(fifo.Create(), 1);
  m_clock.Advance(42);
  int16_t samples[2] = {1, 2};
  SHead head('5', 0, 10003);
  fifo.WriteAnalogData(nullptr, 0, head.bytes, samples, 2, 2, 1000, 500, 2000, 1.0);
  fifo.TraceLine("%s", std::string(600, 'x').c_str());
  fifo.Reset();
  EXPECT_EQ(fifo.IsTraceOn(), 0);
  fifo.TraceLine("not written\n");

  const std::string text = ReadFileText(GetTraceFolder() + "Ch3_10003.txt");
  // With rate 1000, time stamps 1000 to 1001 (2 samples) read as 1.000 to 1.001 s, and the save
  // values 500 and 2000 read as 0.5 and 2.0 s. The 600-character line is cut to 511 characters,
  // with no newline.
  EXPECT_EQ(text,
            "0          | CChannelFifo::Create ElementSize 20  ElementsNumber 4 ==> 1\n"
            "42         | WriteAnalogData Samples 2  Time <1.000000,1.001000>  Save<0.500000,2.000000>  "
            "TS<1000,1001> \n" +
                std::string(511, 'x'));

  // A name that holds separators stays inside the trace folder.
  CProbeFifo odd;
  odd.m_Params.SetName("../a/b");
  odd.OpenTraceFile();
  odd.CloseTraceFile();
  // Each '/' in the name becomes '_', so "../a/b" gives ".._a_b".
  EXPECT_TRUE(FileExists(GetTraceFolder() + ".._a_b_10003.txt"));
}

}  // namespace

// The records the writers put into a map slot read back through the map-file
// reader itself, one after another.
TEST(ChannelFifoWriters, MapRecordsReadBackThroughTheReader) {
  COutputs out;
  CProbeFifo fifo;
  ASSERT_EQ(fifo.Create(), 1);
  fifo.SetPlexonTimeFactor(1.0);

  int16_t samples[3] = {-5, 0, 1234};
  SHead analog('5', 0, 10003);
  ASSERT_TRUE(fifo.WriteAnalogData(out.slots, 3, analog.bytes, samples, 3, 2, 100, 0, 200, 1000.0).IsOK());
  int16_t value = 0x0003;
  SHead digital('5', 0, 11001);
  ASSERT_TRUE(fifo.WriteDigitalData(out.slots, 3, digital.bytes, &value, 1, 2, 107, 0, 200, 1000.0).IsOK());
  uint8_t mark[14] = {};
  le::PutU16(mark, 0, 14);
  mark[2] = '8';
  le::PutI16(mark, 4, 10003);
  le::PutU64(mark, 6, 2000);
  ASSERT_TRUE(fifo.WriteMarkerData(out.slots, 3, mark).IsOK());
  uint8_t event[12] = {};
  le::PutU16(event, 0, 12);
  event[2] = 'E';
  event[3] = 'S';
  le::PutU32(event, 4, 4242);
  le::PutU16(event, 8, 2);
  event[10] = 'M';
  ASSERT_TRUE(fifo.WriteEventData(out.slots, 3, event).IsOK());
  out.slots[0].m_pFileHandler->Close();

  CRecordFile reader(out.Name(0), 100, 0, 12, ShowOnShell);  // a small window: records straddle reloads
  ASSERT_EQ(reader.OpenForRead(), 0);
  int64_t at = 0;

  SRecordResult r = reader.GetRecordAt(at);
  ASSERT_TRUE(r);
  EXPECT_EQ(r.view.Type(), '5');
  maprec::SMapChannelData data = maprec::ReadChannelDataRecord(r.view);
  EXPECT_EQ(data.id, 10003);
  // The count is five words: three samples, then two words for the u32 time stamp.
  ASSERT_EQ(data.words.count, 5u);  // three samples, then the time stamp
  EXPECT_EQ(data.words.I16(0), -5);
  EXPECT_EQ(data.words.I16(2), 1234);
  EXPECT_EQ(data.words.U32(3), 100u);
  // Each record's length is added to the offset to reach the next record.
  at += r.view.length;

  r = reader.GetRecordAt(at);
  ASSERT_TRUE(r);
  data = maprec::ReadChannelDataRecord(r.view);
  EXPECT_EQ(data.id, 11001);
  EXPECT_EQ(data.words.U32(0), 107u);  // digital: the time stamp comes first
  EXPECT_EQ(data.words.U16(2), 3u);
  at += r.view.length;

  r = reader.GetRecordAt(at);
  ASSERT_TRUE(r);
  maprec::SMapMark readMark = maprec::ReadMarkRecord(r.view);
  EXPECT_EQ(readMark.channel, 10003);
  EXPECT_EQ(readMark.time, 2000u);
  at += r.view.length;

  r = reader.GetRecordAt(at);
  ASSERT_TRUE(r);
  maprec::SMapStreamEvent readEvent = maprec::ReadStreamEventRecord(r.view);
  // The event record holds its whole 2-word stream record, so the reader reports an event.
  EXPECT_TRUE(readEvent.hasEvent);
  EXPECT_EQ(readEvent.timeStamp, 4242u);
  at += r.view.length;

  // Past the fourth record the reader returns eEnd, not another record or an error.
  EXPECT_EQ(reader.GetRecordAt(at).status, ERecordStatus::eEnd);
}
