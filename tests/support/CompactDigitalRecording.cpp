/*
 * Builds the recording block by block, noting every sample and event it writes in r.samples and
 * r.events for tests to compare against a reader. Blocks cycle in threes: index 0 mod 3 holds two
 * events after the analog item, 1 mod 3 holds one event before it, and 2 mod 3 holds none. Block 1
 * also gets one event written as a separate channel record after it.
 */
#include "tests/support/CompactDigitalRecording.h"

namespace compactrec {

using namespace mapbuild;

SCompactRecording BuildCompactRecording(const SCompactSpec& spec) {
  SCompactRecording r;
  CMapFileBuilder& b = r.file;
  const uint32_t samples = static_cast<uint32_t>(spec.blocks) * spec.itemSamples;
  // Times are sample stamps over 20000 per second; with the defaults, 12 × 300 = 3600 samples, so
  // the end time is 3599 / 20000 = 0.17995 s.
  b.Header({.appVersion = 60,
            .startTime = spec.firstTimeStamp / (kRateKHz * 1000.0),
            .endTime = (spec.firstTimeStamp + samples - 1) / (kRateKHz * 1000.0),
            .mapFormat = 4});
  b.System({.boards = 1, .groups = 0});
  // Without the compact channel, the board declares one channel record and no digital input.
  b.Board({.channelRecords = int16_t(spec.compact ? 2 : 1),
           .analogIn = 1,
           .digitalIn = int16_t(spec.compact ? 1 : 0),
           .portRecords = 0});
  SChannelFields continuous = Continuous(kContinuous, kContinuousName, spec.itemSamples + 2);
  continuous.rateKHz = kRateKHz;
  b.Channel(continuous);
  if (spec.compact) b.CompactDigital(kCompact, kRateKHz, kCompactName);

  int16_t nextValue = 1;
  // Values count 1, 2, 3… in creation order; with the default 300 samples, events are also created
  // in stamp order.
  auto event = [&](uint32_t timeStamp) {
    r.events.push_back({timeStamp, nextValue++});
    return r.events.back();
  };
  for (int i = 0; i < spec.blocks; ++i) {
    const uint32_t start = spec.firstTimeStamp + static_cast<uint32_t>(i) * spec.itemSamples;
    std::vector<int16_t> values(spec.itemSamples);
    for (uint32_t k = 0; k < spec.itemSamples; ++k) {
      // For example, with valueBase 0, stamp 0 gives -2000 and stamp 3999 gives 1999, then the
      // pattern repeats.
      values[k] = static_cast<int16_t>(spec.valueBase + int((start + k) % 4000) - 2000);
      r.samples[start + k] = values[k];
    }
    CBoardItems items;
    const bool events = spec.compact && i % 3 != 2;
    if (events && i % 3 == 1) {
      const SEvent e = event(start + 3);  // before the continuous item
      items.Digital(int16_t(kCompact), e.timeStamp, e.value);
    }
    items.Analog(int16_t(kContinuous), values, start);
    if (events && i % 3 == 0) {
      for (uint32_t at : {start + 7, start + spec.itemSamples / 2}) {
        const SEvent e = event(at);
        items.Digital(int16_t(kCompact), e.timeStamp, e.value);
      }
    }
    b.BoardData(1, items);
    if (spec.compact && i == 1) {
      // Stamp itemSamples - 2 falls after this block's in-block event at start + 3, keeping the
      // order.
      const SEvent e = event(start + spec.itemSamples - 2);
      b.ChannelData(int16_t(kCompact), {uint16_t(e.timeStamp), uint16_t(e.timeStamp >> 16), uint16_t(e.value)});
    }
  }
  b.EndMark();
  return r;
}

}  // namespace compactrec
