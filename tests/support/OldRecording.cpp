#include "tests/support/OldRecording.h"

#include <vector>

namespace oldrec {

using namespace mapbuild;

std::map<uint32_t, int16_t> PlacedSamples(int blocks) {
  std::map<uint32_t, int16_t> samples;
  for (int k = 0; k < blocks * kBlockSamples; ++k) samples.emplace(IndexOf(k), SampleAt(k));
  return samples;
}

namespace {

// The blocks that carry a digital and a port item, and the digital item's stamp.
bool HasEvents(int block) { return block % 5 == 2; }
uint32_t EventStamp(int block) { return IndexOf(block * kBlockSamples + 123); }

}  // namespace

std::map<uint32_t, int16_t> DigitalItems(int blocks) {
  std::map<uint32_t, int16_t> items;
  for (int block = 0; block < blocks; ++block)
    if (HasEvents(block)) items.emplace(EventStamp(block), int16_t(block % 2));
  return items;
}

std::map<uint32_t, int16_t> PortItems(int blocks) {
  std::map<uint32_t, int16_t> items;
  for (int block = 0; block < blocks; ++block)
    if (HasEvents(block)) items.emplace(EventStamp(block) + 1, int16_t(block));
  return items;
}

CMapFileBuilder OldRecording(int blocks, const SOldForm& form, bool lastBlockAlone) {
  CMapFileBuilder b;
  if (form.header) {
    const double end = double(IndexOf(blocks * kBlockSamples)) / (kRateKHz * 1000.0);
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
    if (block == kEraseBlock) items.Erase(kContinuous, kEraseFirst, static_cast<int32_t>(kEraseLast));
    std::vector<uint16_t> words;
    for (int i = 0; i < kBlockSamples; ++i) words.push_back(static_cast<uint16_t>(SampleAt(block * kBlockSamples + i)));
    if (lastBlockAlone && block == blocks - 1 && !HasEvents(block)) {
      b.ChannelData(int16_t(kContinuous), words);
      continue;
    }
    items.Code(kContinuous, words);
    if (HasEvents(block)) {
      const uint32_t stamp = EventStamp(block);
      items.Digital(kDigital, stamp, int16_t(block % 2)).Port(kPort, uint16_t(block), stamp + 1);
    }
    b.BoardData(1, items);
  }
  b.EndMark();
  return b;
}

}  // namespace oldrec
