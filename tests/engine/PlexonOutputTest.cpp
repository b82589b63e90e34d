/*
 * Checks the .plx file that CLoggingHandler writes by parsing it with ReadPlx, a separate reader
 * in this file, and comparing what it finds with what the tests fed in. ReadPlx fills an SPlxFile
 * from a byte vector. It reads fixed-offset fields of a 7504-byte file header, then as many
 * 1020-byte spike, 296-byte event and 296-byte slow channel headers as that header announces.
 * After those come data blocks, each a 16-byte header followed by its words. Each test builds an
 * engine, adds channels, points output slots at a temporary folder, and runs acquisition with a
 * file open before reading the file back.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/FileSerializable.h"
#include "engine/LoggingHandler.h"
#include "platform/LeBytes.h"
#include "tests/engine/EngineFixture.h"
#include "tests/engine/TraceFixture.h"

namespace {

// An independent reader of .plx files, written from the published PLX layout:
// a 7504-byte file header, the spike (1020 bytes), event (296) and slow (296)
// channel headers, then data blocks of a 16-byte header and their words.
struct SPlxFile {
  uint32_t magic = 0;
  int32_t version = 0;
  std::string comment;
  int32_t adFrequency = 0, spikeChannels = 0, eventChannels = 0, slowChannels = 0;
  int32_t pointsPerWave = 0, pointsBeforeThreshold = 0;
  double lastTimeStamp = 0.0;
  int32_t trodalness = 0, bitsPerSpikeSample = 0;
  // One count per spike channel and unit, 130 rows of 5, read from offset 256; the tests look only
  // at column 0.
  int32_t tsCounts[130][5] = {};
  int32_t evCounts[512] = {};
  struct SSpike {
    std::string name;
    int32_t channel, wfRate, sig, gain, method, units;
  };
  struct SEvent {
    std::string name;
    int32_t channel;
  };
  struct SSlow {
    std::string name;
    int32_t channel, adFrequency, gain, enabled, spikeChannel;
  };
  std::vector<SSpike> spikes;
  std::vector<SEvent> events;
  std::vector<SSlow> slows;
  struct SBlock {
    int16_t type;
    uint32_t timeStamp;
    int16_t channel, unit;
    std::vector<int16_t> words;
  };
  std::vector<SBlock> blocks;
  // Stays false on every early return and becomes true only when the data blocks end exactly at
  // the last byte.
  bool wellFormed = false;
};

SPlxFile ReadPlx(const std::vector<uint8_t>& b) {
  SPlxFile f;
  // Input shorter than the file header gives an all-default result with wellFormed false.
  if (b.size() < 7504) return f;
  const uint8_t* p = b.data();
  f.magic = le::GetU32(p, 0);
  f.version = le::GetI32(p, 4);
  f.comment = le::GetText(p, 8, 128);
  f.adFrequency = le::GetI32(p, 136);
  f.spikeChannels = le::GetI32(p, 140);
  f.eventChannels = le::GetI32(p, 144);
  f.slowChannels = le::GetI32(p, 148);
  f.pointsPerWave = le::GetI32(p, 152);
  f.pointsBeforeThreshold = le::GetI32(p, 156);
  f.lastTimeStamp = le::GetF64(p, 192);
  // Trodalness and bits per sample are taken as single bytes at 200 and 202, not as 32-bit fields.
  f.trodalness = p[200];
  f.bitsPerSpikeSample = p[202];
  // Entry [c][u] sits at 256 + 4 × (5c + u), so the last entry, [129][4], starts at 256 + 4 × 649
  // = 2852.
  for (int c = 0; c < 130; ++c)
    for (int u = 0; u < 5; ++u) f.tsCounts[c][u] = le::GetI32(p, 256 + 4 * (5 * c + u));
  for (int e = 0; e < 512; ++e) f.evCounts[e] = le::GetI32(p, 5456 + 4 * e);
  // Channel headers begin right after the file header, and at grows by each header's size. A
  // header that would run past the end returns what was read so far.
  size_t at = 7504;
  for (int i = 0; i < f.spikeChannels; ++i, at += 1020) {
    if (at + 1020 > b.size()) return f;
    // The name comes from the first 32 bytes, and the integers at 64, 68, 72, 80, 92 and 96 fill
    // channel, wfRate, sig, gain, method and units in member order.
    f.spikes.push_back({le::GetText(p, at, 32), le::GetI32(p, at + 64), le::GetI32(p, at + 68),
                        le::GetI32(p, at + 72), le::GetI32(p, at + 80), le::GetI32(p, at + 92),
                        le::GetI32(p, at + 96)});
  }
  for (int i = 0; i < f.eventChannels; ++i, at += 296) {
    if (at + 296 > b.size()) return f;
    f.events.push_back({le::GetText(p, at, 32), le::GetI32(p, at + 32)});
  }
  for (int i = 0; i < f.slowChannels; ++i, at += 296) {
    if (at + 296 > b.size()) return f;
    f.slows.push_back({le::GetText(p, at, 32), le::GetI32(p, at + 32), le::GetI32(p, at + 36),
                       le::GetI32(p, at + 40), le::GetI32(p, at + 44), le::GetI32(p, at + 52)});
  }
  // A block header holds the type at 0, a 16-bit word at 2, the time stamp at 4, the channel at 8
  // and the unit at 10. The two counts at 12 and 14 multiply to the number of words that follow.
  while (at + 16 <= b.size()) {
    SPlxFile::SBlock block{le::GetI16(p, at), le::GetU32(p, at + 4), le::GetI16(p, at + 8), le::GetI16(p, at + 10),
                           {}};
    // A 40-sample spike block with counts 1 and 40 gives 40 words, so the block takes 16 + 80 = 96
    // bytes.
    const size_t words = static_cast<size_t>(le::GetI16(p, at + 12)) * static_cast<size_t>(le::GetI16(p, at + 14));
    // A non-zero word at 2, or a block that would run past the end, returns early with wellFormed
    // still false.
    if (le::GetU16(p, at + 2) != 0 || at + 16 + 2 * words > b.size()) return f;
    for (size_t i = 0; i < words; ++i) block.words.push_back(le::GetI16(p, at + 16 + 2 * i));
    f.blocks.push_back(block);
    at += 16 + 2 * words;
  }
  // A trailing piece shorter than 16 bytes leaves at short of the size, so the file counts as not
  // well formed.
  f.wellFormed = at == b.size();
  return f;
}

class CPlexonOutputTest : public CTraceTest {};

TEST_F(CPlexonOutputTest, HeaderCountsAndBlocksFollowThePublishedLayout) {
  CTempDir out;
  CFileSerializable headers;
  CLoggingHandler engine(&headers, nullptr);
  ASSERT_TRUE(engine.Init(10, 1, nullptr).IsOK());
  // Two spike channels take 32- and 40-sample blocks, and the header's pointsPerWave is checked to
  // be 40, the longer of the two.
  CChannelParams spike1 = MakeChannel(eChannelLevel, 10001, "Spikes1", 24000.0f, 32);
  spike1.SetPreValue(0.5f);
  ASSERT_TRUE(engine.AddChannel(spike1).IsOK());
  ASSERT_TRUE(engine.AddChannel(MakeChannel(eChannelWindowDiscriminator, 10002, "Spikes2", 24000.0f, 40)).IsOK());
  CChannelParams slow = MakeChannel(eChannelContinuous, 10003, "Slow3", 1000.0f, 100);
  // The slow channel names spike channel 10001 as its source, which the slow header shows as
  // spikeChannel 1.
  slow.SetSourceChannelId(10001);
  ASSERT_TRUE(engine.AddChannel(slow).IsOK());
  ASSERT_TRUE(engine.AddChannel(MakeChannel(eChannelDigital, 11001, "Digital1", 24000.0f, 1)).IsOK());
  // Map, CED and .plx slots all use base name plx in the same folder and differ only by extension;
  // kNoIndex keeps the name unnumbered, so the file read back is plx.plx.
  for (int32_t type : {eOutputMap, eOutputCED, eOutputPlexon}) {
    const char* ext = type == eOutputMap ? ".map" : type == eOutputCED ? ".smr" : ".plx";
    ASSERT_TRUE(engine.SetOutputSlot(type, MakeSaving(out.Path() + "/", "plx", ext, CFileSavingParams::kNoIndex, 0, 0)).IsOK());
  }
  engine.EnableMapOutput(0);
  engine.EnablePlxOutput(1);
  engine.SetFeedBack(100);

  // The file opens at tick 24000, and the .plx data is relative to it: an event fed at 24000 + 300
  // is stored at 300, as the last loop checks.
  const uint32_t first = 24000;  // 1 s
  ASSERT_TRUE(engine.StartAcquisitionAt(first).IsOK());
  ASSERT_TRUE(engine.OpenFileAt(first).IsOK());
  std::map<int, int> spikesFed;
  std::vector<uint32_t> eventTimes;
  // Twenty rounds run 2400 ticks apart, 0.1 s at 24 kHz. Each round queues one slow block, one
  // spike on 10001 with unit 1 or 2 in turn, and, in even rounds only, a spike on 10002. It then
  // adds one digital event alternating 0 and 1 and runs ControlStep and Process.
  for (uint32_t s = 0; s < 20; ++s) {
    int16_t wave[40];
    // The wave rises by 400 from −5000, so each spike block is expected to begin with −5000 >> 2 =
    // −1250.
    for (int i = 0; i < 40; ++i) wave[i] = static_cast<int16_t>(400 * i - 5000);
    int16_t slowBlock[100];
    for (int i = 0; i < 100; ++i) slowBlock[i] = static_cast<int16_t>(i * 4 - 3);
    // Slow blocks are stamped on the 1 kHz scale, 1000 + 100s, and 20 blocks of 100 samples give
    // the 2000 slow samples counted below.
    ASSERT_TRUE(engine.SetData(10003, slowBlock, 100, 1000 + 100 * s, 0).IsOK());
    const uint32_t t0 = first + 2400 * s;
    // Only the first 32 of the 40 wave samples go to the 32-sample channel.
    ASSERT_TRUE(engine.SetData(10001, wave, 32, t0 + 100, static_cast<uint8_t>(1 + s % 2)).IsOK());
    ++spikesFed[1];
    if (s % 2 == 0) {
      ASSERT_TRUE(engine.SetData(10002, wave, 40, t0 + 200, 0).IsOK());
      ++spikesFed[2];
    }
    const uint16_t value = s % 2;
    ASSERT_TRUE(engine.SetData(11001, &value, 1, t0 + 300, 0).IsOK());
    eventTimes.push_back(t0 + 300);
    ASSERT_TRUE(engine.ControlStep().IsOK());
    ASSERT_TRUE(engine.Process().IsOK());
  }
  // The file is closed and acquisition stopped at the engine's current time stamp, which the
  // header stores as lastTimeStamp once first is subtracted.
  const uint32_t last = engine.GetCurrentTimeStamp();
  ASSERT_TRUE(engine.CloseFileAt(last).IsOK());
  ASSERT_TRUE(engine.StopAcquisitionAt(last).IsOK());
  ASSERT_TRUE(engine.Process().IsOK());
  ASSERT_FALSE(engine.HasFailed());

  const SPlxFile f = ReadPlx(ReadFileBytes(out.File("plx.plx")));
  ASSERT_TRUE(f.wellFormed);
  EXPECT_EQ(f.magic, 0x58454C50u);
  EXPECT_EQ(f.version, 105);
  EXPECT_EQ(f.comment, "Corvent Eng. - Ostra");
  EXPECT_EQ(f.adFrequency, 24000);
  EXPECT_EQ(f.spikeChannels, 2);
  EXPECT_EQ(f.eventChannels, 1);
  EXPECT_EQ(f.slowChannels, 1);
  EXPECT_EQ(f.pointsPerWave, 40);
  EXPECT_EQ(f.pointsBeforeThreshold, 12);
  EXPECT_EQ(f.trodalness, 1);
  EXPECT_EQ(f.bitsPerSpikeSample, 14);
  EXPECT_DOUBLE_EQ(f.lastTimeStamp, static_cast<double>(last - first));
  ASSERT_EQ(f.spikes.size(), 2u);
  EXPECT_EQ(f.spikes[0].name, "Spikes1");
  EXPECT_EQ(f.spikes[0].channel, 1);
  EXPECT_EQ(f.spikes[1].channel, 2);
  // wfRate 2400 is a tenth of the 24 kHz rate the channel was made with.
  EXPECT_EQ(f.spikes[0].wfRate, 2400);
  EXPECT_EQ(f.spikes[0].units, 1);
  ASSERT_EQ(f.events.size(), 1u);
  EXPECT_EQ(f.events[0].name, "Digital1");
  EXPECT_EQ(f.events[0].channel, 1);
  ASSERT_EQ(f.slows.size(), 1u);
  // Slow channels count from 0 here, while spike and event channels count from 1.
  EXPECT_EQ(f.slows[0].channel, 0);
  EXPECT_EQ(f.slows[0].adFrequency, 1000);
  EXPECT_EQ(f.slows[0].spikeChannel, 1);

  // The counts in the header match the blocks in the file.
  std::map<int, int> spikeBlocks;
  std::vector<uint32_t> eventBlockTimes;
  int slowSamples = 0;
  // Types 1, 4 and 5 are taken as spike, event and slow blocks, and any other type fails the test.
  for (const auto& b : f.blocks) {
    switch (b.type) {
      case 1:
        ++spikeBlocks[b.channel];
        EXPECT_EQ(b.words.front(), -5000 >> 2);
        break;
      case 4:
        EXPECT_EQ(b.channel, 1);
        eventBlockTimes.push_back(b.timeStamp);
        break;
      case 5:
        EXPECT_EQ(b.channel, 0);
        EXPECT_EQ(b.timeStamp % 24, 0u);  // slow ticks scaled to the AD frequency
        slowSamples += static_cast<int>(b.words.size());
        break;
      default:
        ADD_FAILURE() << "block type " << b.type;
    }
  }
  // There are 20 spikes on channel 1 and 10 on channel 2, and the header holds these numbers in
  // rows 0 and 1, so spike channel n is row n − 1.
  EXPECT_EQ(spikeBlocks, spikesFed);
  EXPECT_EQ(f.tsCounts[0][0], spikesFed[1]);
  EXPECT_EQ(f.tsCounts[1][0], spikesFed[2]);
  // Event counts are indexed by the event channel number itself, so channel 1 is evCounts[1].
  EXPECT_EQ(f.evCounts[1], static_cast<int>(eventTimes.size()));
  EXPECT_EQ(slowSamples, 2000);
  ASSERT_EQ(eventBlockTimes.size(), eventTimes.size());
  for (size_t i = 0; i < eventTimes.size(); ++i) EXPECT_EQ(eventBlockTimes[i], eventTimes[i] - first);
}

TEST_F(CPlexonOutputTest, ManySpikeChannelsAndLongNamesStayInsideTheirFields) {
  CTempDir out;
  CFileSerializable headers;
  CLoggingHandler engine(&headers, nullptr);
  ASSERT_TRUE(engine.Init(200, 1, nullptr).IsOK());
  // Names of 40 characters are longer than the 32-byte name field, and the header is checked to
  // keep only the first 31.
  const std::string longName(40, 'n');
  for (uint32_t i = 1; i <= 140; ++i)
    ASSERT_TRUE(engine.AddChannel(MakeChannel(eChannelLevel, 10000 + i, longName, 24000.0f, 8)).IsOK());
  ASSERT_TRUE(engine.SetOutputSlot(eOutputMap, MakeSaving(out.Path() + "/", "many", ".map", 0, 0, 0)).IsOK());
  ASSERT_TRUE(engine.SetOutputSlot(eOutputPlexon, MakeSaving(out.Path() + "/", "many", ".plx", 0, 0, 0)).IsOK());
  engine.EnableMapOutput(0);
  engine.EnablePlxOutput(1);
  ASSERT_TRUE(engine.StartAcquisitionAt(100).IsOK());
  ASSERT_TRUE(engine.OpenFileAt(100).IsOK());
  const int16_t wave[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  // One spike each goes to channels 1, 130, 131 and 140. Rows 0 and 129 are expected to count 1
  // and row 128 none, and channels past 130 must leave evCounts untouched.
  for (uint16_t id : {10001, 10130, 10131, 10140})
    ASSERT_TRUE(engine.SetData(id, wave, 8, 200, 0).IsOK());
  ASSERT_TRUE(engine.Process().IsOK());
  ASSERT_TRUE(engine.CloseFileAt(engine.GetCurrentTimeStamp()).IsOK());
  ASSERT_TRUE(engine.Process().IsOK());

  // With 0 instead of kNoIndex the file name gains the number 0001.
  const SPlxFile f = ReadPlx(ReadFileBytes(out.File("many0001.plx")));
  ASSERT_TRUE(f.wellFormed);
  ASSERT_EQ(f.spikes.size(), 140u);
  EXPECT_EQ(f.spikes[139].channel, 140);
  EXPECT_EQ(f.spikes[139].name, std::string(31, 'n'));
  EXPECT_EQ(f.tsCounts[0][0], 1);
  EXPECT_EQ(f.tsCounts[129][0], 1);
  EXPECT_EQ(f.tsCounts[128][0], 0);
  EXPECT_EQ(f.evCounts[0], 0);  // nothing spilled past the spike counts
  // All four spikes are written as blocks, including the two on channels that have no count row.
  EXPECT_EQ(f.blocks.size(), 4u);
}

}  // namespace
