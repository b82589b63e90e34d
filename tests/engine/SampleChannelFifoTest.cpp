/*
 * Exercises the channel FIFOs that queue sample blocks between SetData and WriteWindow, and
 * decodes the map and .plx output through the FifoOutputs helpers. Each test builds a FIFO from
 * Channel parameters and calls Create to size it. It then queues blocks whose sample values equal
 * their own time stamps and writes time windows to the three slots of COutputs, where slot 0 holds
 * the map file. Tests compare WriteWindow's m_nValue2 with the window end or the last sample
 * written, and use GetCount to see what stays queued. Sizing rules, the ring end, spike ordering
 * and loss counts, failed writes, and trace and dump output are covered too.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "engine/AnalogChannelFifo.h"
#include "engine/ContinuousChannelFifo.h"
#include "engine/DigitalChannelFifo.h"
#include "engine/LevelChannelFifo.h"
#include "engine/PortChannelFifo.h"
#include "tests/engine/FifoOutputs.h"
#include "tests/engine/TraceFixture.h"

namespace {

// Every channel made here is saved and has SetPlexonID(2), which is why .plx blocks show channel
// 2.
CChannelParams Channel(int32_t type, uint32_t id, float rate, uint32_t blockSize, uint32_t feedBack) {
  CChannelParams params;
  params.SetType(type);
  params.SetID(id);
  params.SetName("Ch");
  params.SetSamplingRate(rate);
  params.SetBlockSize(blockSize);
  params.SetFeedBack(feedBack);
  params.SetSave(1);
  params.SetPlexonID(2);
  return params;
}

// Samples whose values are their own time stamps, so that every written
// record shows which samples it holds.
std::vector<int16_t> Ramp(uint32_t first, uint32_t count) {
  std::vector<int16_t> samples(count);
  // Only the low 16 bits are kept, so a ramp from 0xFFFFFFFA holds −6 up to −1 and then 0 onwards.
  for (uint32_t i = 0; i < count; ++i) samples[i] = static_cast<int16_t>(first + i);
  return samples;
}

// The map file holds one '5' record of channel 10001 per run (first time
// stamp, samples) with the ramp's samples, and the Plexon file one continuous
// block per run with the given time stamp and the samples divided by 4.
void ExpectRampRuns(COutputs& out, const std::vector<std::pair<uint32_t, uint32_t>>& runs,
                    const std::vector<uint32_t>& plexonTimes) {
  std::vector<SMapRecord> records = DecodeMapRecords(out.Map());
  ASSERT_EQ(records.size(), runs.size());
  for (size_t i = 0; i < records.size(); ++i) {
    const auto [first, count] = runs[i];
    // A record is 6 bytes, 2 per sample, then 4 more, so a 10-sample run gives 30 bytes.
    EXPECT_EQ(records[i].length, 6 + 2 * count + 4) << i;
    EXPECT_EQ(records[i].type, '5') << i;
    EXPECT_EQ(records[i].sub, 0) << i;
    EXPECT_EQ(records[i].id, 10001) << i;
    const SSamplesItem item = ReadAnalogItem(records[i]);
    EXPECT_EQ(item.timeStamp, first) << i;
    EXPECT_EQ(item.samples, Ramp(first, count)) << i;
  }
  std::vector<SPlexonBlock> plexon = DecodePlexonBlocks(out.Plexon());
  ASSERT_EQ(plexon.size(), runs.size());
  for (size_t i = 0; i < plexon.size(); ++i) {
    const auto [first, count] = runs[i];
    std::vector<int16_t> quarters;
    // The .plx values use integer division by 4, so samples 110 to 114 become 27, 27, 28, 28 and
    // 28.
    for (uint32_t k = 0; k < count; ++k) quarters.push_back(static_cast<int16_t>((first + k) / 4));
    EXPECT_EQ(plexon[i].type, 5) << i;
    EXPECT_EQ(plexon[i].timeStamp, plexonTimes[i]) << i;
    EXPECT_EQ(plexon[i].data, quarters) << i;
  }
}

TEST(SampleChannelFifo, SizingPerKind) {
  // Each case gives the expected Create result, capacity in elements and element size in bytes.
  struct SCase {
    const char* what;
    std::function<std::unique_ptr<CChannelFifo>()> make;
    int created;
    int32_t capacity, elementBytes;
  } cases[] = {
      {"continuous: 100 ms of 10-sample blocks at 1 kHz, plus one",
       [] { return std::make_unique<CContinuousChannelFifo>(Channel(eChannelContinuous, 10001, 1000, 10, 100)); }, 1,
       11, 40},
      {"compact digital in a continuous FIFO",
       [] { return std::make_unique<CContinuousChannelFifo>(Channel(eChannelCompactDigital, 11001, 1000, 1, 10)); },
       1, 11, 22},
      {"level: feedback raised from 2 to 4 ms",
       [] { return std::make_unique<CLevelChannelFifo>(Channel(eChannelLevel, 10002, 24000, 48, 2)); }, 1, 3, 102},
      {"window discriminator sized as level",
       [] {
         return std::make_unique<CWindowDiscriminatorChannelFifo>(
             Channel(eChannelWindowDiscriminator, 10002, 24000, 48, 10));
       },
       1, 6, 102},
      {"plain analog", [] { return std::make_unique<CAnalogChannelFifo>(Channel(eChannelContinuous, 1, 1000, 10, 100)); },
       1, 11, 24},
      {"digital", [] { return std::make_unique<CDigitalChannelFifo>(Channel(eChannelDigital, 11001, 1000, 10, 0), 50); },
       1, 50, 24},
      {"digital of block size 0 still holds an event",
       [] { return std::make_unique<CDigitalChannelFifo>(Channel(eChannelDigital, 11001, 1000, 0, 0), 50); }, 1, 50,
       6},
      {"port", [] { return std::make_unique<CPortChannelFifo>(Channel(eChannelPort, 12000, 1000, 10, 0), 5000); }, 1,
       5000, 6},
      {"continuous block size 16384",
       [] { return std::make_unique<CContinuousChannelFifo>(Channel(eChannelContinuous, 1, 1000, 16384, 100)); }, 0,
       0, 0},
      {"level block size 40000 (would wrap in 16 bits)",
       [] { return std::make_unique<CLevelChannelFifo>(Channel(eChannelLevel, 1, 24000, 40000, 100)); }, 0, 0, 0},
      {"digital block size 16384",
       [] { return std::make_unique<CDigitalChannelFifo>(Channel(eChannelDigital, 1, 1000, 16384, 0), 50); }, 0, 0,
       0},
      {"continuous block size 0",
       [] { return std::make_unique<CContinuousChannelFifo>(Channel(eChannelContinuous, 1, 1000, 0, 100)); }, 0, 0,
       0},
  };
  // Create returns 0 for the refused block sizes (16384, 40000 and 0 in these cases), and capacity
  // and element size then stay 0.
  for (const SCase& c : cases) {
    std::unique_ptr<CChannelFifo> fifo = c.make();
    EXPECT_EQ(fifo->Create(), c.created) << c.what;
    EXPECT_EQ(fifo->GetCapacity(), c.capacity) << c.what;
    EXPECT_EQ(fifo->GetElementSize(), c.elementBytes) << c.what;
  }
  // Create raises a 2 ms level feedback to 4 ms and writes it back into the parameters. At 24 kHz,
  // 4 ms is 96 samples, two 48-sample blocks, plus one gives capacity 3. With 10 ms the window
  // discriminator gets 240 / 48 + 1 = 6.
  CLevelChannelFifo level(Channel(eChannelLevel, 10002, 24000, 48, 2));
  ASSERT_EQ(level.Create(), 1);
  EXPECT_EQ(level.GetChannelParams()->GetFeedBack(), 4u);
}

// A continuous FIFO at 1 kHz with one 10-sample block at 100 (samples 100 to
// 109), run through a series of windows into one map file.
struct SWindow {
  // from and to bound the window, and with cut 0 a block running past to waits while cut 1 writes
  // its part up to to; value2 is the m_nValue2 expected back.
  uint32_t from, to;
  int32_t cut;
  int32_t value2;
};

// written holds the decoded map records, queued what GetCount reports afterwards, and
// writtenSamples what GetWrittenSamples(0) reports.
struct SRun {
  std::vector<SSamplesItem> written;
  int32_t queued;
  uint32_t writtenSamples;
};

// One 10-sample ramp block is queued, every window is applied in order to the same outputs, and
// the map file is then decoded.
SRun RunContinuous(uint32_t blockTimeStamp, const std::vector<SWindow>& windows) {
  COutputs out;
  CContinuousChannelFifo fifo(Channel(eChannelContinuous, 10001, 1000, 10, 100));
  EXPECT_EQ(fifo.Create(), 1);
  std::vector<int16_t> samples = Ramp(blockTimeStamp, 10);
  EXPECT_TRUE(fifo.SetData(10001, samples.data(), 10, blockTimeStamp, 0).IsOK());
  for (const SWindow& w : windows) {
    SStatus status = fifo.WriteWindow(w.from, w.to, out.slots, 3, w.cut, 1000.0);
    EXPECT_EQ(status.m_eCode, eOK);
    EXPECT_EQ(status.m_nValue2, w.value2) << "window " << w.from << ".." << w.to;
  }
  SRun run{{}, fifo.GetCount(), fifo.GetWrittenSamples(0)};
  for (const SMapRecord& r : DecodeMapRecords(out.Map())) {
    EXPECT_EQ(r.type, '5');
    EXPECT_EQ(r.id, 10001);
    run.written.push_back(ReadAnalogItem(r));
  }
  return run;
}

TEST(SampleChannelFifo, ContinuousWindows) {
  // written lists (first time stamp, sample count) for each map record in order, and queued and
  // writtenSamples are read once after all windows.
  struct SCase {
    const char* what;
    uint32_t blockTimeStamp;
    std::vector<SWindow> windows;
    std::vector<std::pair<uint32_t, uint32_t>> written;  // first time stamp, samples
    int32_t queued;
    uint32_t writtenSamples;
  } cases[] = {
      {"straddles the window start: the part from from", 100, {{105, 200, 0, 109}}, {{105, 5}}, 0, 0},
      {"inside the window: whole", 100, {{100, 109, 0, 109}}, {{100, 10}}, 0, 0},
      {"runs past to, cut 0: waits", 100, {{98, 104, 0, 104}}, {}, 1, 0},
      {"runs past to, cut 1: the part up to to, the rest later", 100, {{98, 104, 1, 104}, {105, 300, 0, 109}},
       {{100, 5}, {105, 5}}, 0, 0},
      {"covers the window, cut 1: written count from the block's first sample", 100, {{102, 104, 1, 104}},
       {{102, 3}}, 1, 5},
      {"covers the window, cut 0: waits", 100, {{102, 104, 0, 104}}, {}, 1, 0},
      {"rest starting exactly at from, cut 1 again (a short file after a split)", 100,
       {{98, 104, 1, 104}, {105, 107, 1, 107}, {105, 300, 0, 109}},
       {{100, 5}, {105, 3}, {108, 2}},
       0,
       0},
      {"after to: stays", 100, {{0, 99, 1, 99}}, {}, 1, 0},
      {"ends 1,000 before from: dropped", 100, {{1109, 2000, 0, 2000}}, {}, 0, 0},
      {"ends 100,000,000 before from: stays (belongs after a wrap)", 100, {{100000109, 100000200, 0, 100000200}}, {}, 1,
       0},
      {"time stamps wrap inside the block: up to 2^32 - 1, then the rest", 0xFFFFFFFAu,
       {{0xFFFFFF00u, 0xFFFFFFFFu, 0, -1}, {0, 100, 0, 3}},
       {{0xFFFFFFFAu, 6}, {0, 4}},
       0,
       0},
  };
  // Take block 100 to 109 under window 102 to 104 with cut 1: it writes 102, 103 and 104, stays
  // queued, and reports 5 written samples, 100 to 104. In the wrap case m_nValue2 0xFFFFFFFF reads
  // as −1 in its int32_t field, and the next window writes 0 to 3.
  for (const SCase& c : cases) {
    SRun run = RunContinuous(c.blockTimeStamp, c.windows);
    ASSERT_EQ(run.written.size(), c.written.size()) << c.what;
    for (size_t i = 0; i < c.written.size(); ++i) {
      EXPECT_EQ(run.written[i].timeStamp, c.written[i].first) << c.what;
      // Each sample's value is its own time stamp (low 16 bits).
      EXPECT_EQ(run.written[i].samples, Ramp(c.written[i].first, c.written[i].second)) << c.what;
    }
    EXPECT_EQ(run.queued, c.queued) << c.what;
    EXPECT_EQ(run.writtenSamples, c.writtenSamples) << c.what;
  }
}

TEST(SampleChannelFifo, ContinuousBlocksAroundTheRingEndKeepTheirNeighbours) {
  // Five elements; blocks of 10, 7, 10, 10 and 3 samples, then one more that
  // takes the slot of the first: every sample once, in order, each map record
  // and Plexon block with its own length and time stamp.
  COutputs out;
  CContinuousChannelFifo fifo(Channel(eChannelContinuous, 10001, 1000, 10, 40));
  ASSERT_EQ(fifo.Create(), 1);
  // With factor 1.0 a .plx time stamp is the sample's offset from its window start, so 110 in
  // window 100 to 114 gives 10.
  fifo.SetPlexonTimeFactor(1.0);
  // Feedback of 40 ms at 1 kHz is 40 samples, four 10-sample blocks, plus one: 5 elements.
  ASSERT_EQ(fifo.GetCapacity(), 5);
  const std::pair<uint32_t, uint32_t> blocks[] = {{100, 10}, {110, 7}, {117, 10}, {127, 10}, {137, 3}};
  for (auto [first, count] : blocks) {
    std::vector<int16_t> samples = Ramp(first, count);
    ASSERT_TRUE(fifo.SetData(10001, samples.data(), count, first, 0).IsOK());
  }
  // The 7- and 3-sample blocks each take a whole element, so five blocks fill the ring.
  EXPECT_TRUE(fifo.IsFull());
  // The first block whole, the second cut at 114.
  EXPECT_EQ(fifo.WriteWindow(100, 114, out.slots, 3, 1, 1000.0).m_nValue2, 114);
  // Cut 1 splits the block at 110 after 114: 110 to 114 are written and 115 to 116 stay queued, so
  // four blocks remain.
  EXPECT_EQ(fifo.GetCount(), 4);
  std::vector<int16_t> next = Ramp(140, 10);
  ASSERT_TRUE(fifo.SetData(10001, next.data(), 10, 140, 0).IsOK());
  // Cut 0 still empties the queue because every remaining sample, up to 149, lies inside 115 to
  // 200.
  EXPECT_EQ(fifo.WriteWindow(115, 200, out.slots, 3, 0, 1000.0).m_nValue2, 149);
  EXPECT_EQ(fifo.GetCount(), 0);

  // Plexon: time stamps from each window's start (100, then 115).
  ExpectRampRuns(out, {{100, 10}, {110, 5}, {115, 2}, {117, 10}, {127, 10}, {137, 3}, {140, 10}},
                 {0, 10, 0, 2, 12, 22, 25});
}

TEST(SampleChannelFifo, ContinuousWindowEndingInsideABlockStillFindsTheBlocksBehindIt) {
  // A window (cut 0) that ends inside a queued block leaves it waiting, but a
  // block queued after it that lies inside the window is written; with the
  // two waiting blocks on both sides of the ring's end nothing is written
  // until a window reaches them. Small held buffers make the files take some
  // blocks into what they hold and pass others on with a flush.
  COutputs out;
  // Each of these slots holds only 100 bytes before passing data on, a little over three 30-byte
  // map records of 10 samples.
  out.slots[0].m_pFileHandler->SetWriteBufferBytes(100);
  out.slots[2].m_pFileHandler->SetWriteBufferBytes(100);
  CContinuousChannelFifo fifo(Channel(eChannelContinuous, 10001, 1000, 10, 40));
  ASSERT_EQ(fifo.Create(), 1);
  fifo.SetPlexonTimeFactor(1.0);
  ASSERT_EQ(fifo.GetCapacity(), 5);
  auto queue = [&fifo](uint32_t first, uint32_t count) {
    std::vector<int16_t> samples = Ramp(first, count);
    ASSERT_TRUE(fifo.SetData(10001, samples.data(), count, first, 0).IsOK());
  };
  queue(100, 10);
  queue(108, 10);  // runs past 112
  queue(111, 2);   // inside, behind it
  queue(118, 10);
  // The first block and the one at 111 are written, while the block at 108 runs to 117 and waits;
  // value2 is 112.
  EXPECT_EQ(fifo.WriteWindow(100, 112, out.slots, 3, 0, 1000.0).m_nValue2, 112);
  EXPECT_EQ(fifo.GetCount(), 2);
  // The window starts at 113, so only 113 to 117 of the waiting 108 block are written, and 108 to
  // 112 are left out.
  EXPECT_EQ(fifo.WriteWindow(113, 127, out.slots, 3, 0, 1000.0).m_nValue2, 127);
  EXPECT_EQ(fifo.GetCount(), 0);
  // The ring's next free element is its last: 128 goes there, 138 into the first.
  queue(128, 10);
  queue(138, 10);
  // The block at 128 runs to 137, past 135, and the one at 138 starts after the window, so nothing
  // is written and both stay queued.
  EXPECT_EQ(fifo.WriteWindow(128, 135, out.slots, 3, 0, 1000.0).m_nValue2, 135);
  EXPECT_EQ(fifo.GetCount(), 2);
  // Both waiting blocks, 128 to 137 and 138 to 147, lie inside 128 to 150 and are written across
  // the ring end; value2 is 147.
  EXPECT_EQ(fifo.WriteWindow(128, 150, out.slots, 3, 0, 1000.0).m_nValue2, 147);
  EXPECT_EQ(fifo.GetCount(), 0);

  // Plexon: time stamps from each window's start.
  ExpectRampRuns(out, {{100, 10}, {111, 2}, {113, 5}, {118, 10}, {128, 10}, {138, 10}}, {0, 11, 0, 5, 0, 10});
}

TEST(SampleChannelFifo, ContinuousIntoPlexonAndSlotRules) {
  COutputs out;
  CContinuousChannelFifo fifo(Channel(eChannelContinuous, 10001, 1000, 10, 100));
  ASSERT_EQ(fifo.Create(), 1);
  // With factor 2.0, .plx time offsets are twice the tick distance from the window start.
  fifo.SetPlexonTimeFactor(2.0);
  std::vector<int16_t> samples = {400, -400, 8};
  ASSERT_TRUE(fifo.SetData(10001, samples.data(), 3, 50, 0).IsOK());

  // Not saved: nothing written or removed.
  fifo.GetChannelParams()->SetSave(0);
  EXPECT_EQ(fifo.WriteWindow(0, 100, out.slots, 3, 0, 1000.0).m_eCode, eOK);
  EXPECT_EQ(fifo.GetCount(), 1);
  fifo.GetChannelParams()->SetSave(1);
  // The first enabled slot without a file: eNotCreated, nothing removed.
  std::unique_ptr<CFileHandler> map = std::move(out.slots[0].m_pFileHandler);
  EXPECT_EQ(fifo.WriteWindow(0, 100, out.slots, 3, 0, 1000.0).m_eCode, eNotCreated);
  EXPECT_EQ(fifo.GetCount(), 1);
  out.slots[0].m_pFileHandler = std::move(map);

  // Window 10 to 100 takes the 3-sample block at 50 whole, and both value2 and
  // GetLastWrittenTimeStamp give its last sample, 52.
  SStatus status = fifo.WriteWindow(10, 100, out.slots, 3, 0, 1000.0);
  EXPECT_EQ(status.m_eCode, eOK);
  EXPECT_EQ(status.m_nValue2, 52);
  EXPECT_EQ(fifo.GetCount(), 0);
  EXPECT_EQ(fifo.GetLastWrittenTimeStamp(), 52u);
  std::vector<SMapRecord> records = DecodeMapRecords(out.Map());
  ASSERT_EQ(records.size(), 1u);
  // That is 6 + 2 × 3 + 4, the same record layout ExpectRampRuns checks.
  EXPECT_EQ(records[0].length, 16);
  EXPECT_EQ(ReadAnalogItem(records[0]).samples, samples);  // unscaled
  std::vector<SPlexonBlock> blocks = DecodePlexonBlocks(out.Plexon());
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].type, 5);
  EXPECT_EQ(blocks[0].timeStamp, 80u);  // (50 - 10) x 2
  EXPECT_EQ(blocks[0].channel, 2);
  // Each .plx value is the stored value divided by 4: 400 gives 100, −400 gives −100 and 8 gives
  // 2.
  EXPECT_EQ(blocks[0].data, (std::vector<int16_t>{100, -100, 2}));
}

TEST(SampleChannelFifo, ContinuousLongerBlockEnlargesAndKeepsTheQueue) {
  COutputs out;
  CContinuousChannelFifo fifo(Channel(eChannelContinuous, 10001, 1000, 10, 100));
  ASSERT_EQ(fifo.Create(), 1);
  fifo.SetPlexonTimeFactor(1.0);
  // The blocks count, the time factor and the three queued blocks must all survive the enlargement
  // that follows.
  fifo.IncrementBlocksCount();
  std::vector<int16_t> first = Ramp(100, 10), second = Ramp(110, 7), longer = Ramp(117, 20);
  ASSERT_TRUE(fifo.SetData(0, first.data(), 10, 100, 0).IsOK());
  ASSERT_TRUE(fifo.SetData(0, second.data(), 7, 110, 0).IsOK());
  // A 20-sample block does not fit the 10-sample element, so the FIFO grows. The element becomes 2
  // × 20 + 20 = 60 bytes, as 40 was for 10. Capacity becomes 100 ms of 20-sample blocks, 5, plus
  // one, which is 6.
  ASSERT_TRUE(fifo.SetData(0, longer.data(), 20, 117, 0).IsOK());
  EXPECT_EQ(fifo.GetChannelParams()->GetBlockSize(), 20u);
  EXPECT_EQ(fifo.GetElementSize(), 60);
  EXPECT_EQ(fifo.GetCapacity(), 6);
  EXPECT_EQ(fifo.GetCount(), 3);
  EXPECT_EQ(fifo.GetPlexonTimeFactor(), 1.0);
  EXPECT_EQ(fifo.GetBlocksCount(), 1);

  // Blocks too long for any element, and empty ones, change nothing.
  std::vector<int16_t> huge(16384, 0);
  // A 16384-sample block, a size Create also refuses, is rejected with eNoEnoughSpaceInBuffer and
  // leaves the queue unchanged.
  EXPECT_EQ(fifo.SetData(0, huge.data(), 16384, 200, 0).m_eCode, eNoEnoughSpaceInBuffer);
  EXPECT_EQ(fifo.SetData(0, nullptr, 0, 200, 0).m_eCode, eOK);
  EXPECT_EQ(fifo.GetCount(), 3);

  ASSERT_TRUE(fifo.WriteWindow(100, 200, out.slots, 3, 0, 1000.0).IsOK());
  std::vector<SMapRecord> records = DecodeMapRecords(out.Map());
  ASSERT_EQ(records.size(), 3u);
  std::vector<int16_t> all;
  for (const SMapRecord& r : records) {
    SSamplesItem item = ReadAnalogItem(r);
    // Each record must start where the previous one ended, at 100, 110 and 117, so together they
    // form one ramp of 37 samples.
    EXPECT_EQ(item.timeStamp, static_cast<uint32_t>(100 + all.size()));
    all.insert(all.end(), item.samples.begin(), item.samples.end());
  }
  EXPECT_EQ(all, Ramp(100, 37));
}

TEST(SampleChannelFifo, CompactDigitalIsWrittenAsDigitalRecords) {
  COutputs out;
  CContinuousChannelFifo fifo(Channel(eChannelCompactDigital, 11001, 1000, 1, 100));
  ASSERT_EQ(fifo.Create(), 1);
  fifo.SetPlexonTimeFactor(1.0);
  int16_t high = 1, low = 0;
  ASSERT_TRUE(fifo.SetData(0, &high, 1, 5, 0).IsOK());
  ASSERT_TRUE(fifo.SetData(0, &low, 1, 9, 0).IsOK());
  std::vector<int16_t> three = {1, 1, 0};
  // The three samples at 20 become separate records at 20, 21 and 22, one tick per sample at 1
  // kHz.
  ASSERT_TRUE(fifo.SetData(0, three.data(), 3, 20, 0).IsOK());
  SStatus status = fifo.WriteWindow(0, 100, out.slots, 3, 0, 1000.0);
  EXPECT_EQ(status.m_eCode, eOK);
  EXPECT_EQ(status.m_nValue2, 22);

  std::vector<SEventItem> items;
  for (const SMapRecord& r : DecodeMapRecords(out.Map())) {
    EXPECT_EQ(r.id, 11001);
    // Every event record is 12 bytes, whatever the size of the block it came from.
    EXPECT_EQ(r.length, 12);
    items.push_back(ReadDigitalItem(r));
  }
  EXPECT_EQ(items, (std::vector<SEventItem>{{5, 1}, {9, 0}, {20, 1}, {21, 1}, {22, 0}}));
  EXPECT_TRUE(out.Plexon().empty());  // no Plexon channel for this kind
}

TEST(SampleChannelFifo, LevelBlocksKeepTheirUnitAndLength) {
  COutputs out;
  CLevelChannelFifo fifo(Channel(eChannelLevel, 10002, 1000, 4, 100));
  ASSERT_EQ(fifo.Create(), 1);
  fifo.SetPlexonTimeFactor(1.0);
  std::vector<int16_t> spike = {40, -40, 400, 4};
  // Unit 2 becomes the map record's sub byte and the .plx block's unit.
  ASSERT_TRUE(fifo.SetData(0, spike.data(), 4, 150, 2).IsOK());
  // A longer block is refused; a shorter one is padded with zeros.
  std::vector<int16_t> tooLong(5, 7);
  EXPECT_EQ(fifo.SetData(0, tooLong.data(), 5, 160, 1).m_eCode, eNoEnoughSpaceInBuffer);
  std::vector<int16_t> shorter = {8, 8};
  // Unit 0xFF is kept as the map sub byte but written as unit 0 in the .plx block.
  ASSERT_TRUE(fifo.SetData(0, shorter.data(), 2, 170, 0xFF).IsOK());
  ASSERT_TRUE(fifo.SetData(0, spike.data(), 4, 250, 1).IsOK());
  EXPECT_EQ(fifo.GetCount(), 3);

  uint32_t id = 0, count = 0, ts = 0;
  uint8_t unit = 0;
  // GetBlockAt reads a queued block by queue index; index 3 is past the three queued blocks and
  // gives null.
  ASSERT_NE(fifo.GetBlockAt(0, &id, &count, &ts, &unit), nullptr);
  EXPECT_EQ(id, 10002u);
  EXPECT_EQ(count, 4u);
  EXPECT_EQ(ts, 150u);
  EXPECT_EQ(unit, 2);
  EXPECT_EQ(fifo.GetBlockAt(3, &id, &count, &ts, &unit), nullptr);

  // For this level FIFO value2 is the window end, 200, and not the last sample written.
  SStatus status = fifo.WriteWindow(100, 200, out.slots, 3, 1, 1000.0);
  EXPECT_EQ(status.m_eCode, eOK);
  EXPECT_EQ(status.m_nValue2, 200);
  EXPECT_EQ(fifo.GetCount(), 1);  // the block at 250 waits
  std::vector<SMapRecord> records = DecodeMapRecords(out.Map());
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].sub, 2);
  // The record is 6 + 2 × 4 + 4 bytes, and the shorter block below is padded to the same 4
  // samples.
  EXPECT_EQ(records[0].length, 18);
  EXPECT_EQ(ReadAnalogItem(records[0]).samples, spike);
  EXPECT_EQ(ReadAnalogItem(records[0]).timeStamp, 150u);
  EXPECT_EQ(records[1].sub, 0xFF);
  EXPECT_EQ(ReadAnalogItem(records[1]).samples, (std::vector<int16_t>{8, 8, 0, 0}));
  std::vector<SPlexonBlock> blocks = DecodePlexonBlocks(out.Plexon());
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[0].type, 1);
  EXPECT_EQ(blocks[0].unit, 2);
  // Factor 1.0 and window start 100 give the spike at 150 a .plx time stamp of 50.
  EXPECT_EQ(blocks[0].timeStamp, 50u);
  EXPECT_EQ(blocks[0].data, (std::vector<int16_t>{10, -10, 100, 1}));
  EXPECT_EQ(blocks[1].unit, 0);  // no unit (0xFF): an unsorted waveform
}

// A spike stamped far ahead (a damaged stamp) holds back none of the spikes
// after it, which go in time order; every spike the files cannot take is
// counted: stamped before the file's start, pushed out of a full queue, or
// still queued when the input ended.
TEST(SampleChannelFifo, ASpikeStampedAheadHoldsBackNoneAfterIt) {
  COutputs out;
  CLevelChannelFifo fifo(Channel(eChannelLevel, 10002, 1000, 4, 100));
  ASSERT_EQ(fifo.Create(), 1);
  const std::vector<int16_t> spike = {40, -40, 400, 4};
  // Spikes are queued at 90000, 170, 150 and 50. Window 100 to 200 writes 150 then 170, 90000
  // stays queued, and 50 is counted as outside.
  for (const uint32_t ts : {90000u, 170u, 150u, 50u}) ASSERT_TRUE(fifo.SetData(0, spike.data(), 4, ts, 1).IsOK());
  ASSERT_TRUE(fifo.WriteWindow(100, 200, out.slots, 3, 1, 1000.0).IsOK());
  std::vector<uint32_t> written;
  for (const SMapRecord& r : DecodeMapRecords(out.Map())) written.push_back(ReadAnalogItem(r).timeStamp);
  EXPECT_EQ(written, (std::vector<uint32_t>{150, 170}));
  ASSERT_EQ(fifo.GetCount(), 1);
  auto lost = [&fifo] {
    const SEventLoss& loss = fifo.GetEventLoss();
    return std::vector<uint64_t>{loss.behind, loss.outside, loss.pushedOut};
  };
  EXPECT_EQ(lost(), (std::vector<uint64_t>{0, 1, 0}));  // the spike at 50
  // The queue is filled with spikes from 300 on, and one more at 5000 on the full queue pushes one
  // out.
  for (uint32_t ts = 300; !fifo.IsFull(); ts += 10) ASSERT_TRUE(fifo.SetData(0, spike.data(), 4, ts, 1).IsOK());
  ASSERT_TRUE(fifo.SetData(0, spike.data(), 4, 5000, 1).IsOK());
  EXPECT_EQ(lost(), (std::vector<uint64_t>{0, 1, 1}));
  const int32_t queued = fifo.GetCount();
  // DropUnwritten empties the queue and adds each dropped block to outside, on top of the earlier
  // 1.
  fifo.DropUnwritten();
  EXPECT_EQ(fifo.GetCount(), 0);
  EXPECT_EQ(lost(), (std::vector<uint64_t>{0, 1 + uint64_t(queued), 1}));
}

TEST(SampleChannelFifo, WindowWritersPassOnAFailedWrite) {
  COutputs out;
  // Slot 0 gets its own handler on /dev/full, which opens but fails each write for lack of space.
  out.slots[0].m_pFileHandler = std::make_unique<CFileHandler>();
  out.slots[0].m_pFileHandler->SetWriteBufferBytes(0);  // every write reaches the disk
  ASSERT_EQ(out.slots[0].m_pFileHandler->Create("/dev/full").m_eCode, eOK);
  CContinuousChannelFifo fifo(Channel(eChannelContinuous, 10001, 1000, 10, 100));
  ASSERT_EQ(fifo.Create(), 1);
  std::vector<int16_t> samples = Ramp(0, 10);
  ASSERT_TRUE(fifo.SetData(0, samples.data(), 10, 100, 0).IsOK());
  SStatus status = fifo.WriteWindow(100, 200, out.slots, 3, 0, 1000.0);
  EXPECT_EQ(status.m_eCode, StatusFromFileCause(13));  // disk full
  // The failed write's code is passed on, while value2 still gives 109, the block's last sample.
  EXPECT_EQ(status.m_nValue2, 109);
}

using SampleChannelFifoTrace = CTraceTest;

TEST_F(SampleChannelFifoTrace, StaleLevelBlockIsDroppedWithALogLine) {
  COutputs out;
  CLevelChannelFifo fifo(Channel(eChannelLevel, 10002, 1000, 2, 100));
  ASSERT_EQ(fifo.Create(), 1);
  std::vector<int16_t> spike = {1, 2};
  ASSERT_TRUE(fifo.SetData(0, spike.data(), 2, 90, 0).IsOK());
  // The block at 90 lies before the window start, 100; it is dropped with a log line, and only the
  // block at 100 reaches the map file.
  ASSERT_TRUE(fifo.SetData(0, spike.data(), 2, 100, 0).IsOK());
  ASSERT_TRUE(fifo.WriteWindow(100, 200, out.slots, 3, 0, 1000.0).IsOK());
  EXPECT_EQ(LogLines(), std::vector<std::string>{"Old2 10 100 90"});
  std::vector<SMapRecord> records = DecodeMapRecords(out.Map());
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(ReadAnalogItem(records[0]).timeStamp, 100u);
}

TEST_F(SampleChannelFifoTrace, OwnTraceLinesOfTheIntake) {
  CContinuousChannelFifo fifo(Channel(eChannelContinuous, 10001, 1000, 10, 100));
  // OpenTraceFile comes before Create, so Create's line is the first in the trace file named after
  // the channel's name and id.
  fifo.OpenTraceFile();
  ASSERT_EQ(fifo.Create(), 1);
  std::vector<int16_t> samples = Ramp(0, 4);
  fifo.SetData(0, samples.data(), 4, 2000, 0);
  CLevelChannelFifo level(Channel(eChannelLevel, 10002, 1000, 4, 100));
  level.OpenTraceFile();
  ASSERT_EQ(level.Create(), 1);
  level.SetData(0, samples.data(), 4, 500, 3);
  fifo.CloseTraceFile();
  level.CloseTraceFile();
  // The element sizes and counts follow the sizing rules above: 40 and 11 for continuous, and 2 ×
  // 4 + 6 = 14 and 100 / 4 + 1 = 26 for level. Times are shown in seconds at 1 kHz, and only the
  // level line carries the unit.
  EXPECT_EQ(ReadFileText(GetTraceFolder() + "Ch_10001.txt"),
            "0          | CChannelFifo::Create ElementSize 40  ElementsNumber 11 ==> 1\n"
            "0          | SetData  Samples 4  TS <2000,2003>  Time <2.000000,2.003000>\n");
  EXPECT_EQ(ReadFileText(GetTraceFolder() + "Ch_10002.txt"),
            "0          | CChannelFifo::Create ElementSize 14  ElementsNumber 26 ==> 1\n"
            "0          | SetData  Samples 4  TS <500,503>  Time <0.500000,0.503000>  Unit 3\n");
}

}  // namespace

namespace {

TEST_F(SampleChannelFifoTrace, DumpsListTheQueuedBlocks) {
  CContinuousChannelFifo continuous(Channel(eChannelContinuous, 10001, 1000, 10, 100));
  ASSERT_EQ(continuous.Create(), 1);
  continuous.SetConvertContinuousTS(2.7);
  std::vector<int16_t> samples = Ramp(0, 3);
  ASSERT_TRUE(continuous.SetData(0, samples.data(), 3, 40, 0).IsOK());
  continuous.Dump();
  std::vector<std::string> lines = LogLines();
  ASSERT_GE(lines.size(), 6u);
  EXPECT_EQ(lines[0], "**********************     Analog Channel     **********************");
  // 2.7 is dumped as 2, with the fraction dropped.
  EXPECT_EQ(lines[1], "m_nConvertContinuousTS_____________2");
  EXPECT_EQ(lines[3], "m_nBlocksCount_____________________0");
  EXPECT_EQ(lines[lines.size() - 2], "BlocksInFifo_______________________1");
  // Only the start of the line is compared, because it ends with a data pointer.
  EXPECT_EQ(lines.back().rfind("\tBlock0\t\tID 10001\t\tTimestamp 40\t\tSize 3\t\tUnit 0\t\tDataPointer ", 0), 0u)
      << lines.back();

  ClearLog();
  // The second argument, 7, is what the dump reports as m_dwMaxEvents.
  CPortChannelFifo port(Channel(eChannelPort, 12000, 1000, 1, 0), 7);
  ASSERT_EQ(port.Create(), 1);
  ASSERT_TRUE(port.SetData(0, samples.data() + 2, 1, 9, 0).IsOK());
  port.Dump();
  lines = LogLines();
  ASSERT_GE(lines.size(), 8u);
  EXPECT_EQ(lines[0], "**********************      Event Channel     **********************");
  EXPECT_EQ(lines[3], "m_dwMaxEvents______________________7");
  EXPECT_EQ(lines[lines.size() - 2], "BlocksInFifo_______________________1");
  // Port blocks are dumped without a Unit field, unlike the continuous block above.
  EXPECT_EQ(lines.back().rfind("\tBlock0\t\tID 12000\t\tTimestamp 9\t\tSize 1\t\tDataPointer ", 0), 0u) << lines.back();
}

}  // namespace
