// The time range the writer engine runs over, taken by the scan at open:
// the lowest first and highest last master-clock sample of every channel
// item the readers keep, whatever order the items come in. Master clock
// 2 kHz; a stamp at 1 kHz counts twice. Expected ranges are worked out from
// the stamps below.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "app/SorvaleDoc.h"
#include "tests/doc/DocFixture.h"

namespace {

constexpr int16_t kFast = 10001;     // continuous, 2 kHz, 4 samples an item
constexpr int16_t kSlow = 10002;     // continuous, 1 kHz, 4 samples an item
constexpr int16_t kDigital = 11001;  // digital, 1 kHz
const std::vector<int16_t> kSamples{1, 2, 3, 4};

struct SRangeRecording {
  bool secondBoard = false;  // a board 2 whose channel 10001 runs at 1 kHz
  bool unknownCode = false;  // a block with a negative code no map file has
};

mapbuild::CMapFileBuilder BuildRangeRecording(const SRangeRecording& spec) {
  mapbuild::CMapFileBuilder b;
  b.Header({.appVersion = 60, .mapFormat = 3});
  b.System({.boards = static_cast<uint16_t>(spec.secondBoard ? 2 : 1), .groups = 0});
  b.Board({.channelRecords = 3, .analogIn = 2, .digitalIn = 16, .portRecords = 0});
  for (const auto& [number, rate] : {std::pair{kFast, 2.0f}, std::pair{kSlow, 1.0f}}) {
    mapbuild::SChannelFields channel = mapbuild::Continuous(uint16_t(number), number == kFast ? "F" : "S", 6);
    channel.rateKHz = rate;
    channel.gainWord = 0;
    b.Channel(channel);
  }
  b.Channel(mapbuild::Digital(uint16_t(kDigital), "D", 1.0f));
  if (spec.secondBoard) {
    b.Board({.index = 1, .channelRecords = 1, .analogIn = 1, .portRecords = 0});
    mapbuild::SChannelFields shared = mapbuild::Continuous(uint16_t(kFast), "F2", 6);
    shared.rateKHz = 1.0f;
    shared.gainWord = 0;
    b.Channel(shared);
  }
  // F: 5000, then 9000 and 39 items back down by 10 that stay ahead of it
  // (each stamped ahead: left out), 8600 (kept), and a last item at 2100
  // stamped back before it (left out). S: 3000, then back to 2000 and on
  // from there (the blocks after it go on from it: the sequence goes back).
  // D: 2500, then 1040 last (no event after it says which is damaged).
  // Every item lies within a second of another: none stands apart as damage.
  b.BoardData(1, mapbuild::CBoardItems().Analog(kFast, kSamples, 5000).Analog(kSlow, kSamples, 3000));
  b.BoardData(1, mapbuild::CBoardItems().Analog(kFast, kSamples, 9000).Analog(kSlow, kSamples, 2000).Digital(
                     kDigital, 2500, 1));
  if (spec.unknownCode) {
    // -7 holds no words: F at 7000 and 7100 (read as one word, -7 would
    // leave an F item stamped 10001 x 65536).
    b.BoardData(1, mapbuild::CBoardItems()
                       .Code(-7)
                       .Code(kFast, {uint16_t(kFast), 0, 0, 0, 7000, 0})
                       .Code(kFast, {0, 0, 0, 0, 7100, 0}));
  }
  for (uint32_t k = 1; k <= 40; ++k) {
    mapbuild::CBoardItems items;
    items.Analog(kFast, kSamples, 9000 - 10 * k).Analog(kSlow, kSamples, 2000 + 10 * k);
    b.BoardData(1, items);
  }
  if (spec.secondBoard) b.BoardData(2, mapbuild::CBoardItems().Analog(kFast, kSamples, 2060));
  b.BoardData(1, mapbuild::CBoardItems().Analog(kFast, kSamples, 2100).Digital(kDigital, 1040, 0));
  b.EndMark();
  return b;
}

}  // namespace

TEST(DocTimeRange, ScanTakesTheLowestAndHighestItemTimesWhateverTheirOrder) {
  // Highest: F's item at 8600 ends at 8604 (S's highest, 3000 + 4 at 1 kHz,
  // is 6008). Lowest: D's last item, 1040 at 1 kHz = 2080. Board 2's channel
  // 10001 is taken for board 1's (the first of the number), at 2 kHz: its
  // item at 2060 is the lowest, 2060.
  struct SCase {
    const char* name;
    SRangeRecording spec;
    uint32_t min, max;
  };
  for (const SCase& c : {SCase{"one board", {}, 2080, 8604}, SCase{"unknown code", {.unknownCode = true}, 2080, 8604},
                         SCase{"shared number", {.secondBoard = true}, 2060, 8604}}) {
    SCOPED_TRACE(c.name);
    SDocRun run(BuildRangeRecording(c.spec));
    ASSERT_TRUE(run.opened);
    ASSERT_EQ(run.doc.MaxRateKHz(), 2.0f);
    EXPECT_EQ(run.doc.TimeRange().Min(), c.min);
    EXPECT_EQ(run.doc.TimeRange().Max(), c.max);
    // Scanned again, the same items give the same range.
    ASSERT_TRUE(run.doc.OnOpenDocument(run.source));
    ASSERT_TRUE(run.StepUntilIdle());
    EXPECT_EQ(run.doc.TimeRange().Min(), c.min);
    EXPECT_EQ(run.doc.TimeRange().Max(), c.max);
  }
}
