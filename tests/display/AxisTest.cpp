/*
 * Checks CKVScaleEx and its vertical and horizontal axes. It covers how a step is chosen, how
 * values map to pixels, how ticks and labels are drawn, and how dragging zooms and pans.
 * CTickNoting wraps an axis and records every value passed to its tick hooks. SetUpAxis applies
 * the limits, divisor, base step, start, end, labels and rectangle in one fixed order, and each
 * test then reads the step, the pixels or the recorded ticks. CRecordingPainter keeps the lines
 * and texts drawn, so the tests can check bounds and overlaps.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "display/KVScaleEx.h"
#include "tests/display/RecordingPainter.h"

namespace {

// An axis that also notes which values it was asked to tick.
template <class Axis>
class CTickNoting : public Axis {
 public:
  // The override records the value and then draws as the axis would. It returns what the axis
  // returns, so the drawing stays the same.
  int DrawMajorTick(IDisplayPainter& dc, double v, int previous) override {
    majors.push_back(v);
    return Axis::DrawMajorTick(dc, v, previous);
  }
  int DrawMinorTick(IDisplayPainter& dc, double v, int previous) override {
    minors.push_back(v);
    return Axis::DrawMinorTick(dc, v, previous);
  }
  std::vector<double> majors, minors;
};

// Every test prepares its axis through this helper, so all of them apply the settings in the same
// order.
template <class Axis>
void SetUpAxis(Axis& axis, double lower, double upper, double start, double end, double baseStep, const SRect& rect,
               double divisor = 1) {
  axis.SetLimits(lower, upper);
  axis.SetDivisor(divisor);
  axis.SetBaseStep(baseStep);
  axis.SetStart(start);
  axis.SetEnd(end);
  axis.SetLabelsShown(true);
  axis.SetRect(rect);
}

// In these cases Nice returns the largest of 1, 2, 2.5 and 5 times a power of ten that is not
// above m. A value just under a power of ten because of rounding still counts as that power.
TEST(AxisStep, NiceValues) {
  struct Case {
    double m, nice;
  } cases[] = {{4, 2.5},
               {0.09, 0.05},
               {1, 1},
               {0.1, 0.1},
               {0.002, 0.002},
               {40, 25},
               {7.3, 5},
               {1e12, 1e12},
               {3e-9, 2.5e-9},
               // a power of ten missed by rounding is that power
               {9.999999999999998, 10},
               {0.09999999999999999, 0.1},
               {1e23, 1e23}};
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(CKVScaleEx::Nice(c.m), c.nice) << c.m;
}

// Take the first case, 0..5 with a 0.001 base step. That would give 5000 ticks, and the step grows
// until 5 / 0.25 = 20 ticks. The last case gives 1.8 / 0.1 = 18 ticks.
TEST(AxisStep, RecalculateChoosesTenToTwentyTicks) {
  struct Case {
    double start, end, baseStep, divisor, step;
  } cases[] = {
      {0, 5, 0.001, 1, 0.25},      // grows from 5000 ticks to 20
      {0, 1, 1, 1, 0.1},           // shrinks from one tick to 10
      {-0.3, 0.3, 0.01, 1, 0.05},  // 60 ticks: one rounding
      {-5, 5, 0.01, 0.001, 0.5},   // steps rounded in units of the divisor
      {-0.3, 1.5, 0.001, 1, 0.1},  // the time axis of a segment
  };
  for (const Case& c : cases) {
    CKVVerticalScaleEx axis;
    SetUpAxis(axis, -10, 10, c.start, c.end, c.baseStep, {0, 0, 40, 300}, c.divisor);
    EXPECT_NEAR(axis.Step(), c.step, c.step * 1e-9) << c.start << ".." << c.end;
    // The count is truncated, so a partial step at the end does not count as a tick.
    const double ticks = std::trunc((axis.End() - axis.Start()) / axis.Step());
    EXPECT_GE(ticks, 10);
    EXPECT_LE(ticks, 20);
  }
}

TEST(AxisStep, FirstAndLastTicksAndUnit) {
  CKVVerticalScaleEx axis;
  // The fifth argument is used as a multiplier in both readings below: 0.25 is labelled 250 under
  // it.
  axis.SetUnit(0, 2, "V", 1, 1e9, 2e9);  // never fits: the fallback
  axis.SetUnit(1, 0, "uV", 1000, 0, 20000);
  // With a span of 10 and a base step of 1, there are already 10 ticks, so the step stays at 1.
  SetUpAxis(axis, -100, 100, -4, 6, 1, {0, 0, 40, 80});
  EXPECT_DOUBLE_EQ(axis.Step(), 1);
  EXPECT_DOUBLE_EQ(axis.FirstTick(), -4);
  EXPECT_DOUBLE_EQ(axis.LastTick(), 6);
  EXPECT_EQ(axis.UnitName(), "uV");
  EXPECT_EQ(axis.FormatLabel(0.25), "250");

  axis.Recalculate(-16, 6);  // step 2, ticks -16..6: 22 x 1000 is past the uV spans
  EXPECT_EQ(axis.UnitName(), "V");
  EXPECT_EQ(axis.FormatLabel(2.5), "2.50");
}

// The rectangle gives 10 values over 80 rows, or 0.125 per row. The start of −5 sits at the bottom
// row 80, and the end of 5 sits at the top row 0. ValueToPoint puts x on the rectangle's right
// edge at 40.
TEST(AxisMapping, VerticalAndHorizontalPixels) {
  CKVVerticalScaleEx vertical;
  SetUpAxis(vertical, -10, 10, -5, 5, 1, {0, 0, 40, 80});
  EXPECT_DOUBLE_EQ(vertical.ValuePerPixel(), 0.125);
  struct Case {
    double v;
    int row;
  } rows[] = {{5, 0}, {2.5, 20}, {0, 40}, {-5, 80}};
  for (const Case& c : rows) {
    EXPECT_EQ(vertical.PixelOf(c.v), c.row) << c.v;
    EXPECT_EQ(vertical.ValueToPoint(c.v).y, c.row) << c.v;
    EXPECT_EQ(vertical.ValueToPoint(c.v).x, 40);
  }

  // The horizontal axis gives 2 values over 128 pixels, from 10 to 138, so 1 falls at 10 + 64 =
  // 74.
  CKVHorizontalScaleEx horizontal;  // fixed start
  SetUpAxis(horizontal, -10, 10, 0, 2, 0.1, {10, 0, 138, 20});
  EXPECT_DOUBLE_EQ(horizontal.ValuePerPixel(), 1.0 / 64);
  EXPECT_EQ(horizontal.PixelOf(0), 10);
  EXPECT_EQ(horizontal.PixelOf(1), 74);
  EXPECT_EQ(horizontal.PixelOf(2), 138);
}

// A zero span, a zero height and a reversed rectangle must each draw nothing, leave no redraw
// pending and keep a finite step.
TEST(AxisMapping, DegenerateRangesAndRectanglesDrawNoTicks) {
  struct Case {
    const char* what;
    double start, end;
    SRect rect;
  } cases[] = {
      {"zero span", 1, 1, {0, 0, 40, 80}},
      {"zero-height rectangle", -5, 5, {0, 10, 40, 10}},
      {"reversed rectangle", -5, 5, {0, 80, 40, 0}},
  };
  for (const Case& c : cases) {
    CTickNoting<CKVVerticalScaleEx> axis;
    SetUpAxis(axis, -10, 10, c.start, c.end, 1, c.rect);
    CRecordingPainter dc;
    axis.Draw(dc);
    EXPECT_TRUE(axis.majors.empty() && axis.minors.empty()) << c.what;
    EXPECT_TRUE(dc.texts.empty()) << c.what;
    EXPECT_FALSE(axis.NeedsRedraw()) << c.what;
    EXPECT_TRUE(std::isfinite(axis.Step())) << c.what;
  }
}

// Every zoom level: ticks stay in the range and the rectangle, labels never overlap.
TEST(AxisDraw, TicksInsideAndLabelsApartAtAnyZoom) {
  // The ranges run from a hundredth of a value up to ±1e300, along with a narrow window far from
  // zero. Each is drawn in a tall, a small and a 7-pixel rectangle.
  struct Range {
    double lower, upper, start, end, baseStep;
  } ranges[] = {
      {-10, 10, -5, 5, 0.01},
      {-10, 10, -0.3, 1.5, 0.001},
      {-10, 10, 0.35, 0.36, 0.001},
      {-10, 10, -9.9, -9.7, 0.1},
      {0, 1e-6, 0, 4.2e-8, 1},  // one sample at 24 kHz, in hours
      {-1e300, 1e300, -1e300, 1e300, 1},
      {0, 1e18, 3e17, 9e17, 1},
      {1e9, 2e9, 1e9, 1e9 + 3, 1},
  };
  const SRect rects[] = {{0, 0, 40, 300}, {0, 0, 40, 40}, {0, 0, 40, 7}};
  for (const Range& r : ranges) {
    for (const SRect& rect : rects) {
      CTickNoting<CKVVerticalScaleEx> axis;
      SetUpAxis(axis, r.lower, r.upper, r.start, r.end, r.baseStep, rect);
      CRecordingPainter dc;
      axis.Draw(dc);
      const std::string where =
          std::to_string(r.start) + ".." + std::to_string(r.end) + " in " + std::to_string(rect.Height()) + " px";
      std::vector<double> ticks = axis.majors;
      ticks.insert(ticks.end(), axis.minors.begin(), axis.minors.end());
      // A rectangle under 40 pixels may be too small for two ticks, so only taller ones must show
      // at least two.
      if (rect.Height() >= 40) {
        EXPECT_GE(ticks.size(), 2u) << where;
      }
      // The slack is tied to the span, so rounding at any scale is not counted as a tick out of
      // range.
      const double slack = (r.end - r.start) * 1e-9;
      for (double v : ticks) {
        EXPECT_GE(v, r.start - slack) << where;
        EXPECT_LE(v, r.end + slack) << where;
      }
      for (const auto& line : dc.lines) {
        EXPECT_GE(std::min(line.y1, line.y2), rect.top) << where;
        EXPECT_LE(std::max(line.y1, line.y2), rect.bottom) << where;
      }
      for (size_t i = 0; i < dc.texts.size(); ++i) {
        EXPECT_GE(dc.texts[i].rect.top, rect.top) << where;
        for (size_t j = i + 1; j < dc.texts.size(); ++j) {
          // Every pair of labels is compared, not only neighbours, because the walk draws
          // downwards from zero first and then upwards.
          EXPECT_FALSE(dc.texts[i].rect.Intersects(dc.texts[j].rect))
              << where << ": " << dc.texts[i].text << " / " << dc.texts[j].text;
        }
      }
    }
  }
}

TEST(AxisDraw, HorizontalLabelsApartAndQuarterStepWhenCrowded) {
  CTickNoting<CKVHorizontalScaleEx> axis;
  axis.SetMajorEvery(1);
  // Labels near 100000 are wide on a 60-pixel axis. Labels that are drawn must not overlap their
  // neighbours.
  SetUpAxis(axis, -1e6, 1e6, 100000, 100020, 1, {0, 0, 60, 20});  // long labels, 60 px
  CRecordingPainter dc;
  axis.Draw(dc);
  ASSERT_FALSE(dc.texts.empty());
  for (size_t i = 0; i + 1 < dc.texts.size(); ++i) {
    EXPECT_FALSE(dc.texts[i].rect.Intersects(dc.texts[i + 1].rect));
  }

  // 20 px and 20 ticks: drawn at a quarter of the drawn span.
  CTickNoting<CKVHorizontalScaleEx> crowded;
  // A 0..1 range gets a 0.1 step, which is 20 ticks in 20 pixels. So ticks are drawn at quarters,
  // which gives 5 values.
  SetUpAxis(crowded, -10, 10, 0, 1, 1, {0, 0, 20, 20});
  CRecordingPainter dc2;
  crowded.Draw(dc2);
  const std::vector<double> expected{0, 0.25, 0.5, 0.75, 1.0};
  std::vector<double> all = crowded.majors;
  all.insert(all.end(), crowded.minors.begin(), crowded.minors.end());
  std::sort(all.begin(), all.end());
  ASSERT_EQ(all.size(), expected.size());
  for (size_t i = 0; i < all.size(); ++i) EXPECT_NEAR(all[i], expected[i], 1e-9);
}

TEST(AxisDraw, WalksFromZeroBothWaysWithMajorsEveryN) {
  CTickNoting<CKVVerticalScaleEx> axis;
  // With majors every 2 steps of 0.1, every second tick from zero is a major, and zero itself is
  // one.
  axis.SetMajorEvery(2);
  SetUpAxis(axis, -10, 10, -0.5, 0.5, 0.1, {0, 0, 40, 400});
  CRecordingPainter dc;
  axis.Draw(dc);
  // Downwards from 0: 0, -0.2, -0.4 major; upwards: 0.2, 0.4 major.
  const std::vector<double> majors{0, -0.2, -0.4, 0.2, 0.4};
  ASSERT_EQ(axis.majors.size(), majors.size());
  for (size_t i = 0; i < majors.size(); ++i) EXPECT_NEAR(axis.majors[i], majors[i], 1e-9);
  // The six minors are ±0.1, ±0.3 and ±0.5.
  EXPECT_EQ(axis.minors.size(), 6u);
}

// The 80-row rectangle shows 10 values, so one value spans 8 rows. In the left-button cases, dy =
// 8 widens each side by 1, and dy = −48 would give 1..−1, so that zoom is refused. In the
// right-button cases, dy = 16 pans up by 2 values, and larger drags are held at the limits.
TEST(AxisDrag, ZoomAndPanTable) {
  enum EButton { eLeft, eRight };
  struct Case {
    const char* what;
    EButton button;
    int dy;
    double start, end;
  } cases[] = {
      {"zoom out by one value each side", eLeft, 8, -6, 6},
      {"zoom that would reverse the range is refused", eLeft, -48, -5, 5},
      {"zoom out is held by the limits", eLeft, 400, -10, 10},
      {"pan", eRight, 16, -3, 7},
      {"pan stops at the upper limit", eRight, 80, 0, 10},
      {"pan stops at the lower limit", eRight, -800, -10, 0},
  };
  for (const Case& c : cases) {
    CKVVerticalScaleEx axis;
    axis.SetZoomEnabled(true);
    axis.SetPanEnabled(true);
    SetUpAxis(axis, -10, 10, -5, 5, 1, {0, 0, 40, 80});
    const SPoint down{20, 40}, up{20, 40 + c.dy};
    EXPECT_EQ(c.button == eLeft ? axis.OnLButtonDown(down) : axis.OnRButtonDown(down), 1) << c.what;
    EXPECT_EQ(axis.OnMouseMove({20, 40 + c.dy / 2}), 1) << c.what;
    EXPECT_EQ(c.button == eLeft ? axis.OnLButtonUp(up) : axis.OnRButtonUp(up), 1) << c.what;
    EXPECT_NEAR(axis.Start(), c.start, 1e-9) << c.what;
    EXPECT_NEAR(axis.End(), c.end, 1e-9) << c.what;
    EXPECT_FALSE(axis.IsDragging());
    // The pixel scale is recomputed from the new range after each drag.
    EXPECT_NEAR(axis.ValuePerPixel(), (c.end - c.start) / 80, 1e-12) << c.what;
  }
}

TEST(AxisDrag, HorizontalZoomKeepsFixedStartAndDisabledAxisOnlyTakesTheClick) {
  CKVHorizontalScaleEx axis;
  axis.SetZoomEnabled(true);
  SetUpAxis(axis, -10, 10, 0, 2, 0.1, {0, 0, 128, 20});
  // 128 pixels show 2 values, so 32 pixels is 0.5. The end shrinks to 1.5 while the start stays at
  // 0.
  axis.OnLButtonDown({64, 5});
  axis.OnLButtonUp({96, 5});  // 32 px = 0.5
  EXPECT_DOUBLE_EQ(axis.Start(), 0);
  EXPECT_DOUBLE_EQ(axis.End(), 1.5);

  CKVHorizontalScaleEx still;
  SetUpAxis(still, -10, 10, 0, 2, 0.1, {0, 0, 128, 20});
  // A press outside is not taken. A press inside is taken even without zoom, but the move and
  // release that follow are not, and the range is left unchanged.
  EXPECT_EQ(still.OnLButtonDown({200, 5}), 0);  // outside
  EXPECT_EQ(still.OnLButtonDown({64, 5}), 1);   // inside, no zoom
  EXPECT_EQ(still.OnMouseMove({100, 5}), 0);
  EXPECT_EQ(still.OnLButtonUp({100, 5}), 0);
  EXPECT_DOUBLE_EQ(still.End(), 2);
}

}  // namespace
