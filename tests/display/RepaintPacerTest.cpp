// The spacing of the segmentation window's repaints for new segments: a
// fiftieth of the window's thread at most for painting, within 40 ms and
// 250 ms, from the cost of the last paints.

#include <gtest/gtest.h>

#include <chrono>

#include "display/RepaintPacer.h"

namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

TEST(RepaintPacer, SpacesRepaintsFiftyTimesTheirCostWithinItsBounds) {
  struct SCase {
    microseconds cost;
    milliseconds spacing;
  };
  const SCase cases[] = {
      {microseconds(0), milliseconds(40)},     // nothing painted yet
      {microseconds(500), milliseconds(40)},  // cheap: at the shortest spacing
      {microseconds(1000), milliseconds(50)},
      {microseconds(3000), milliseconds(150)},
      {microseconds(2130), milliseconds(107)},  // rounded up to whole milliseconds
      {microseconds(5000), milliseconds(250)},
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
  pacer.NotePaint(milliseconds(2));
  EXPECT_EQ(pacer.SegmentSpacing(), milliseconds(100));
  pacer.NotePaint(milliseconds(4));  // (2 + 4) / 2
  EXPECT_EQ(pacer.SegmentSpacing(), milliseconds(150));
  pacer.NotePaint(milliseconds(2));  // (3 + 2) / 2
  EXPECT_EQ(pacer.SegmentSpacing(), milliseconds(125));
  pacer.NotePaint(milliseconds(-5));  // a clock step back counts as nothing: 1.25 ms
  EXPECT_EQ(pacer.SegmentSpacing(), milliseconds(63));
}

}  // namespace
