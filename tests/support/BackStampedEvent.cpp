/*
 * Builds a two-second recording block by block. Each 220-sample analog block is followed by the
 * digital events whose stamps fall before its end, so events are written in read order while one
 * carries a much earlier stamp.
 */
#include "tests/support/BackStampedEvent.h"

#include <vector>

namespace backstamped {

mapbuild::CMapFileBuilder Recording() {
  mapbuild::CMapFileBuilder b;
  b.Header({.appVersion = 60, .startTime = 0.0, .endTime = 2.0, .mapFormat = 3});
  b.System({.boards = 1, .groups = 0});
  b.Board({.channelRecords = 2, .analogIn = 1, .digitalIn = 16});
  mapbuild::SChannelFields a = mapbuild::Continuous(kContinuous, "A1", 222);
  a.rateKHz = 44.0f;
  b.Channel(a);
  b.Channel(mapbuild::Digital(kDigital, "D1", 44.0f));
  uint32_t event = 0;
  for (uint32_t block = 0; block < kBlocks; ++block) {
    b.BoardData(1, mapbuild::CBoardItems().Analog(kContinuous, std::vector<int16_t>(220, int16_t(block)), 220 * block));
    // Event n follows the first block ending past 923 + 1000n; for example, event 0 (923) follows
    // block 4, which ends at 1100.
    while (event < kEvents && 923 + 1000 * event < 220 * (block + 1)) {
      const uint32_t stamp = event == kDamaged ? kDamagedStamp : 923 + 1000 * event;
      // The stamp is split into low and high 16-bit words, followed by the value: 1 for even
      // events, 0 for odd.
      b.ChannelData(kDigital, {uint16_t(stamp), uint16_t(stamp >> 16), uint16_t(1 - event % 2)});
      ++event;
    }
  }
  b.EndMark();
  return b;
}

}  // namespace backstamped
