// The spacing of the segmentation window's repaints for new segments: a
// twentieth of the window's thread at most for painting, within 40 ms and
// 250 ms, from the cost of the last paints.

#include <gtest/gtest.h>

#include <chrono>

#include "display/RepaintPacer.h"

namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

TEST(RepaintPacer, SpacesRepaintsTwentyTimesTheirCostWithinItsBounds) {
  struct SCase {
    microseconds cost;
    milliseconds spacing;
  };
  const SCase cases[] = {
      {microseconds(0), milliseconds(40)},     // nothing painted yet
      {microseconds(1000), milliseconds(40)},  // cheap: at the shortest spacing
      {microseconds(3000), milliseconds(60)},
      {microseconds(7100), milliseconds(142)},  // rounded up to whole milliseconds
      {microseconds(12500), milliseconds(250)},
      {microseconds(40000), milliseconds(250)},  // dear: never staler than 250 ms
  };
  for (const SCase& c : cases) {
    CRepaintPacer pacer;
    if (c.cost.count() > 0) pacer.NotePaint(c.cost);
    EXPECT_EQ(pacer.SegmentSpacing(), c.spacing) << c.cost.count() << " us";
  }
}

TEST(RepaintPacer, OneSlowPaintCountsHalf) {
  CRepaintPacer pacer;
  pacer.NotePaint(milliseconds(4));
  EXPECT_EQ(pacer.SegmentSpacing(), milliseconds(80));
  pacer.NotePaint(milliseconds(12));  // (4 + 12) / 2
  EXPECT_EQ(pacer.SegmentSpacing(), milliseconds(160));
  pacer.NotePaint(milliseconds(4));  // (8 + 4) / 2
  EXPECT_EQ(pacer.SegmentSpacing(), milliseconds(120));
  pacer.NotePaint(milliseconds(-5));  // a clock step back counts as nothing
  EXPECT_EQ(pacer.SegmentSpacing(), milliseconds(60));
}

}  // namespace
