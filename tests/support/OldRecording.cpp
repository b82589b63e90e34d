/*
 * Builds the old-form recording together with the values a reader should produce from it.
 * Continuous samples follow SampleAt in file order and land at IndexOf, which skips the erased
 * span. Digital and port items sit on the blocks HasEvents picks, and SLateEvents moves the last
 * ones past DataEnd. OldRecording and the expected maps draw on the same helpers, so a change to
 * one helper changes both sides.
 */
#include "tests/support/OldRecording.h"

#include <vector>

namespace oldrec {

using namespace mapbuild;

// Example: k = 3700 is placed at 3900, past the 200 erased indexes.
std::map<uint32_t, int16_t> PlacedSamples(int blocks) {
  std::map<uint32_t, int16_t> samples;
  for (int k = 0; k < blocks * kBlockSamples; ++k) samples.emplace(IndexOf(k), SampleAt(k));
  return samples;
}

namespace {

// The blocks that carry a digital and a port item, and the digital item's stamp.
bool HasEvents(int block) { return block % 5 == 2; }
// Sample 123 of the block. Block 2 gives 1123; block 12 gives 6123, placed at 6323 past the erase.
uint32_t EventStamp(int block) { return IndexOf(block * kBlockSamples + 123); }
// -1 when no block has events, i.e. fewer than 3 blocks.
int LastEventBlock(int blocks) {
  int last = -1;
  for (int block = 0; block < blocks; ++block)
    if (HasEvents(block)) last = block;
  return last;
}
// One past the last continuous sample.
uint32_t DataEnd(int blocks) { return IndexOf(blocks * kBlockSamples); }

// The stamps of a block's digital and port items.
uint32_t DigitalStamp(int block, int blocks, SLateEvents late) {
  // Only the last event block moves. With 20 blocks, DataEnd is IndexOf(10000) = 10200, so
  // late.digital = 10 stamps block 17's item at 10210.
  return late.digital && block == LastEventBlock(blocks) ? DataEnd(blocks) + late.digital : EventStamp(block);
}
uint32_t PortStamp(int block, int blocks, SLateEvents late) {
  return late.port && block == LastEventBlock(blocks) ? DataEnd(blocks) + late.port : EventStamp(block) + 1;
}

}  // namespace

std::map<uint32_t, int16_t> DigitalItems(int blocks, SLateEvents late) {
  std::map<uint32_t, int16_t> items;
  for (int block = 0; block < blocks; ++block)
    if (HasEvents(block)) items.emplace(DigitalStamp(block, blocks, late), int16_t(block % 2));
  return items;
}

std::map<uint32_t, int16_t> PortItems(int blocks, SLateEvents late) {
  std::map<uint32_t, int16_t> items;
  for (int block = 0; block < blocks; ++block)
    if (HasEvents(block)) items.emplace(PortStamp(block, blocks, late), int16_t(block));
  return items;
}

CMapFileBuilder OldRecording(int blocks, const SOldForm& form, bool lastBlockAlone, SLateEvents late) {
  CMapFileBuilder b;
  if (form.header) {
    // End time in seconds. With 20 blocks and nothing late it is 10200 / 20000 = 0.51 s; any late
    // event adds kLateHeaderEnd samples first.
    const uint32_t after = late.Any() ? kLateHeaderEnd : 0;
    const double end = double(DataEnd(blocks) + after) / (kRateKHz * 1000.0);
    b.Header({.appVersion = 8, .startTime = 0.0, .endTime = end, .mapFormat = 3});
  }
  b.System({.boards = 1, .groups = 0});
  b.Board({.channelRecords = 2, .analogIn = 1, .digitalIn = 16, .newLayout = false, .portRecords = 1});
  SChannelFields a1 = Continuous(kContinuous, "A1", form.itemLengthField);
  a1.rateKHz = kRateKHz;
  a1.cont = 25.0f;
  b.Channel(a1);
  SChannelFields d1 = Digital(kDigital, "D1", kRateKHz);
  d1.newDigitalLayout = false;
  b.Channel(d1);
  b.Port({.layout = form.header ? 2 : 1, .id = 0, .name = "P0"});
  for (int block = 0; block < blocks; ++block) {
    CBoardItems items;
    // The erase goes into block 7's items ahead of that block's code item.
    if (block == kEraseBlock) items.Erase(kContinuous, kEraseFirst, static_cast<int32_t>(kEraseLast));
    std::vector<uint16_t> words;
    for (int i = 0; i < kBlockSamples; ++i) words.push_back(static_cast<uint16_t>(SampleAt(block * kBlockSamples + i)));
    // The last block is written as a separate channel record only when it carries no events;
    // otherwise it stays a board block.
    if (lastBlockAlone && block == blocks - 1 && !HasEvents(block)) {
      b.ChannelData(int16_t(kContinuous), words);
      continue;
    }
    items.Code(kContinuous, words);
    // With portRecord, the last event block's port item leaves the board block. It follows as its
    // own channel record: the value, then the stamp's low and high 16-bit words.
    const bool portRecord = late.portRecord && block == LastEventBlock(blocks);
    if (HasEvents(block)) items.Digital(kDigital, DigitalStamp(block, blocks, late), int16_t(block % 2));
    if (HasEvents(block) && !portRecord) items.Port(kPort, uint16_t(block), PortStamp(block, blocks, late));
    b.BoardData(1, items);
    if (portRecord) {
      const uint32_t stamp = PortStamp(block, blocks, late);
      b.ChannelData(int16_t(kPort), {uint16_t(block), uint16_t(stamp), uint16_t(stamp >> 16)});
    }
  }
  b.EndMark();
  return b;
}

}  // namespace oldrec
