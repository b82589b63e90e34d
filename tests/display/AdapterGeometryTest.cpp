/*
 * Checks how CAdapterSortedSegments lays out its cell and maps amplitudes to pixel rows. It also
 * covers what SetParams and CopyParams accept and write back. Each test calls SetParams before
 * SetRect, so the axes and the scale are laid out from the stored parameters. The cases work
 * through which axis parts are shown, degenerate heights and ranges, which size changes mark the X
 * or Y positions dirty, and the one-time type check on parameters.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "display/AdapterSortedSegments.h"
#include "tests/display/AdapterFixtures.h"
#include "tests/display/RecordingPainter.h"

// The plot is inset one pixel from the cell's top, left and right, giving 21, 11 and 209. Take
// case two, where both axes show labels. The left axis fills 10..36, so the plot starts at 37. The
// bottom axis fills 153..170 because 170 − 17 = 153, so the plot ends at 152.
TEST(AdapterGeometry, AxesTakeTheLeftAndBottomOfTheCellAndThePlotTheRest) {
  struct SCase {
    uint8_t durationScale, durationText, amplitudeScale, amplitudeText;
    SRect plot, horizontal, vertical;
  };
  // Cell (10, 20, 210, 170): bottom axis 17 high with labels, 12 without,
  // none when hidden; left axis 26 wide with labels, 10 without.
  const SCase cases[] = {
      {1, 0, 0, 0, {11, 21, 209, 157}, {11, 158, 209, 170}, {10, 21, 10, 157}},
      {1, 1, 1, 1, {37, 21, 209, 152}, {37, 153, 209, 170}, {10, 21, 36, 152}},
      {0, 1, 1, 0, {21, 21, 209, 169}, {21, 170, 209, 170}, {10, 21, 20, 169}},
      {1, 0, 1, 1, {37, 21, 209, 157}, {37, 158, 209, 170}, {10, 21, 36, 157}},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.durationScale) << int(c.durationText) << int(c.amplitudeScale)
                                    << int(c.amplitudeText));
    CAdapterSortedSegments adapter;
    CAdapterSortedSegmentsParams params;
    params.DurationScale = c.durationScale;
    params.DurationText = c.durationText;
    params.AmplitudeScale = c.amplitudeScale;
    params.AmplitudeText = c.amplitudeText;
    params.AmplitudeMinAD = -100;
    params.AmplitudeMaxAD = 100;
    params.AmplitudeMinValue = params.AmplitudeMinDisplay = -1.0;
    params.AmplitudeMaxValue = params.AmplitudeMaxDisplay = 1.0;
    ASSERT_EQ(adapter.SetParams(&params), 0);
    adapter.SetRect(nullptr, {10, 20, 210, 170});
    EXPECT_EQ(adapter.FullRect(), (SRect{10, 20, 210, 170}));
    EXPECT_EQ(adapter.PlotRect(), c.plot);
    EXPECT_EQ(adapter.HorizontalScale()->GetRect(), c.horizontal);
    EXPECT_EQ(adapter.VerticalScale()->GetRect(), c.vertical);
    // 200 AD steps span the plot's height; AD 0 lies in its middle.
    const float height = static_cast<float>(c.plot.Height());
    // The range AD −100..100 is 200 steps, so the scale is the plot height divided by 200. Take
    // the first case, where the height is 136, giving 0.68 pixel per step.
    EXPECT_FLOAT_EQ(adapter.YScale(), height / 200);
    EXPECT_FLOAT_EQ(adapter.YOffset(), height / 2 + c.plot.top);
  }
}

// The first block uses the defaults, because cleanAmplitude is off.
TEST(AdapterGeometry, TheWindowsDefaultsPutFullScaleAtThePlotsEdgesAndAFlatPlotDrawsAtOnePixelPerStep) {
  SAdapterSpec defaults;
  defaults.cleanAmplitude = false;
  auto adapter = MakeSortedAdapter(defaults);
  // At a cell height of 113, the plot covers rows 1..100, which is 99 pixels. This leaves 13 rows
  // below the plot for the bottom axis and the margin.
  adapter->SetRect(nullptr, {0, 0, 200, 113});  // plot 1..100
  // -5..5 V over AD -32768..32767: one AD step is 99/65535 pixel.
  EXPECT_FLOAT_EQ(adapter->YScale(), 99.0f / 65535);
  // AD 0 lies 32767 steps below the top of the range, so its row is 1 + 32767 × 99 / 65535.
  EXPECT_NEAR(adapter->YOffset(), 1 + 32767 * 99.0 / 65535, 1e-4);

  // At a cell height of 14, the axis and the margins use every row.
  adapter->SetRect(nullptr, {0, 0, 200, 14});  // plot height 0
  EXPECT_EQ(adapter->PlotRect().Height(), 0);
  // A flat plot falls back to one pixel per step, with the offset at the plot top, so no division
  // by zero occurs.
  EXPECT_FLOAT_EQ(adapter->YScale(), 1.0f);
  EXPECT_FLOAT_EQ(adapter->YOffset(), 1.0f);

  // A degenerate amplitude range gives no infinite positions either.
  CAdapterSortedSegmentsParams flat;
  flat.AmplitudeMaxValue = flat.AmplitudeMinValue = 0;
  CAdapterSortedSegments other;
  ASSERT_EQ(other.SetParams(&flat), 0);
  other.SetRect(nullptr, {0, 0, 200, 113});
  EXPECT_FLOAT_EQ(other.YScale(), 1.0f);
  EXPECT_TRUE(std::isfinite(other.YOffset()));
}

// PrepareDraw followed by Draw clears the Y flag. A change of width marks only the X positions
// dirty, because the segment heights depend only on the plot height.
TEST(AdapterGeometry, OnlyAChangedHeightMakesTheSegmentsRecomputeTheirHeights) {
  auto adapter = MakeSortedAdapter();
  CRecordingPainter painter;
  adapter->SetRect(nullptr, {0, 0, 200, 113});
  EXPECT_TRUE(adapter->IsYDirty());
  adapter->PrepareDraw();
  adapter->Draw(nullptr, painter);
  EXPECT_FALSE(adapter->IsYDirty());
  adapter->SetRect(nullptr, {0, 0, 300, 113});
  EXPECT_FALSE(adapter->IsYDirty());
  EXPECT_TRUE(adapter->IsXDirty());
  adapter->SetRect(nullptr, {0, 0, 300, 150});
  EXPECT_TRUE(adapter->IsYDirty());
}

TEST(AdapterParams, SetParamsChecksTheTypeOnceAndCopyParamsGivesBackTheAdaptersRateAndSizes) {
  CAdapterSortedSegments adapter;
  // A null pointer gives −2. The wrong parameter type gives 51 and keeps nothing, so GetParams
  // stays null.
  EXPECT_EQ(adapter.SetParams(nullptr), -2);
  CAdapterDisplaySpikeParams spikeOnly;  // 0x500: not a segmented adapter's
  EXPECT_EQ(adapter.SetParams(&spikeOnly), 51);
  EXPECT_EQ(adapter.GetParams(), nullptr);

  CAdapterSortedSegmentsParams params;
  params.ChannelID = 7;
  params.Samplingrate = 24000;
  params.DurationMinTime = -0.3;
  params.DurationMaxTime = 1.5;
  ASSERT_EQ(adapter.SetParams(&params), 0);
  // floor(1.8 ms x 24 samples/ms + 0.5) = 43 points; the slot keeps 123 samples.
  EXPECT_EQ(adapter.PointsPerSegment(), 43);
  // SetParams writes the derived sizes back into the caller's object.
  EXPECT_EQ(params.MaxSamplesInBlock, 123);
  EXPECT_EQ(params.MaxBlocksToHandle, 120);
  EXPECT_EQ(adapter.GetChannelID(), 7);
  EXPECT_EQ(adapter.GetSegmentedParams()->DurationMinTime, -0.3);

  // The second time no type check: the same parameter object takes the copy.
  CAdapterParams* own = adapter.GetParams();
  spikeOnly.ChannelID = 9;
  spikeOnly.Samplingrate = 24000;
  spikeOnly.DurationMinTime = 0;
  spikeOnly.DurationMaxTime = 10;
  spikeOnly.MaxBlocksToHandle = 120;
  EXPECT_EQ(adapter.SetParams(&spikeOnly), 0);
  EXPECT_EQ(adapter.GetParams(), own);
  EXPECT_EQ(adapter.GetChannelID(), 9);
  // 10 ms at 24 samples per ms gives 240 points.
  EXPECT_EQ(adapter.PointsPerSegment(), 240);
  EXPECT_EQ(spikeOnly.MaxSamplesInBlock, 240);

  // A definition's own rate gives way to the adapter's.
  CAdapterSortedSegmentsParams definition;
  definition.Samplingrate = 1000;
  definition.DurationMinTime = 0;
  definition.DurationMaxTime = 1.5;
  // CopyParams overwrites the definition's rate of 1000 with the adapter's 24000. The points are
  // then 1.5 × 24 = 36.
  adapter.CopyParams(definition);
  EXPECT_EQ(definition.Samplingrate, 24000);
  EXPECT_EQ(adapter.PointsPerSegment(), 36);
  EXPECT_EQ(definition.MaxSamplesInBlock, 240);
}
