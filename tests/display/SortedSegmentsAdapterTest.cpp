/*
 * Tests CAdapterSortedSegments inside a CWindowAdapterContainer with a fake host. Mouse events
 * routed through the window grab, drag and drop a unit's template, and the tests check its pixel
 * and relative offsets and the edited T1 offset. Other tests cover hit-test tolerances, the title
 * text and where it is drawn, one template per unit, axis clicks that are no drop, and a lost
 * capture. The fixture paints once before each test, because the tests read drawn point positions
 * from UnitItem.
 */
#include <gtest/gtest.h>

#include <memory>

#include "display/AdapterSortedSegments.h"
#include "display/WindowAdapterContainer.h"
#include "tests/display/AdapterFixtures.h"
#include "tests/display/FakeAdapterHost.h"
#include "tests/display/RecordingPainter.h"

namespace {

// Rows 101 to 113, below the plot, hold the time axis, as the test at 783 expects.
constexpr SRect kCell{0, 0, 202, 113};  // plot 1..201 (200 wide), 1..100

// One continuous-digital channel in a window, paused: unit 1 has flat
// segments across the plot at y 50.
class SortedSegmentsWindow : public testing::Test {
 protected:
  // The order matters: the adapter joins the window and gets its rect before the first paint. Only
  // after that paint do UnitItem's points hold pixel positions.
  void SetUp() override {
    adapter = MakeSortedAdapter({.counts = std::vector<int>(9, 8)});
    adapter->SetTemplateKind(CAdapterSortedSegments::eKindContDigit);
    adapter->SetOffsets({-0.5f, -0.3f, -0.2f, -0.1f});
    for (uint32_t t = 0; t < 3; ++t) adapter->AddData(Segment(10001, 1, t).data());
    window.Add(adapter.get());
    adapter->SetRect(&host, kCell);
    window.SetRectAt(0, kCell);
    Paint();
  }
  void Paint() {
    painter.Clear();
    adapter->PrepareDraw();
    adapter->Draw(&host, painter);
  }
  // Point k of unit 1's newest segment.
  SPoint PointOnUnit1(int k) const { return adapter->UnitItem(1, 2)->points[k]; }

  CFakeAdapterHost host;
  CWindowAdapterContainer window{&host};
  std::unique_ptr<CAdapterSortedSegments> adapter;
  CRecordingPainter painter;
};

}  // namespace

// The worked numbers: a drag of +30 shifts drawn points by 30, and a release at +40 leaves the
// template at 40 / 200 = 0.2 of the plot, pixel 1 + 40 = 41.
TEST_F(SortedSegmentsWindow, DraggingAUnitTemplateMovesItsSegmentsAndEditsItsOffset) {
  const SPoint grab = PointOnUnit1(10);
  EXPECT_EQ(grab.y, 50);

  adapter->SetTemplatesEditable(false);
  EXPECT_EQ(window.RouteSetCursor(0, grab), 0);
  EXPECT_EQ(window.RouteLButtonDown(0, grab), 0);
  EXPECT_FALSE(host.hasCapture);

  adapter->SetTemplatesEditable(true);
  EXPECT_EQ(window.RouteSetCursor(0, grab), 1);
  EXPECT_EQ(host.cursors, (std::vector<uint32_t>{IAdapterHost::kCursorHand}));
  ASSERT_EQ(window.RouteLButtonDown(0, grab), 1);
  EXPECT_TRUE(host.hasCapture);
  EXPECT_EQ(window.GetCapturedAdapter(), adapter.get());

  // While dragging, the segments follow the mouse's horizontal movement.
  EXPECT_EQ(window.RouteMouseMove(0, {grab.x + 30, grab.y + 20}), 1);
  // During a drag the adapter declines the cursor request, and the container answers 0.
  EXPECT_EQ(window.RouteSetCursor(0, grab), 0);
  EXPECT_GT(host.invalidatedAll, 0);
  Paint();
  EXPECT_EQ(adapter->UnitItem(1, 0)->points[0].x, 1 + 30);
  // Unit 0 never got segments, so it has no item.
  EXPECT_EQ(adapter->UnitItem(0, 0), nullptr);

  EXPECT_EQ(window.RouteLButtonUp(0, {grab.x + 40, grab.y}), 1);
  EXPECT_EQ(window.GetCapturedAdapter(), nullptr);
  EXPECT_FALSE(host.hasCapture);
  EXPECT_DOUBLE_EQ(adapter->TemplateRelativeX(1), 0.2);
  EXPECT_EQ(adapter->TemplatePixelX(1), 41);
  Paint();
  EXPECT_EQ(PointOnUnit1(0).x, 41);
  EXPECT_EQ(PointOnUnit1(0).y, 50);

  // T1 moves by the segment length times the template's share of the plot.
  const CAdapterSortedSegments::SOffsets edited = adapter->EditedOffsets(1.5);
  // T1 = -0.5 - 0.2 × 1.5 = -0.8; only T1 takes the drag, while T2, T3 and L keep the values
  // given.
  EXPECT_FLOAT_EQ(edited.T1, -0.8f);
  EXPECT_FLOAT_EQ(edited.T2, -0.3f);
  EXPECT_FLOAT_EQ(edited.T3, -0.2f);
  EXPECT_FLOAT_EQ(edited.L, -0.1f);
  EXPECT_EQ(adapter->GetTitle(), "T1 -0.80, T2 -0.30, T3 -0.20, L -0.10, Length 1.50, Sp1");
  // The offsets given stay; editing twice gives the same result.
  EXPECT_FLOAT_EQ(adapter->GetOffsets().T1, -0.5f);
  // EditedOffsets works from the stored offsets without changing them, so calling it twice gives
  // equal results.
  EXPECT_EQ(adapter->EditedOffsets(1.5), edited);
}

// While dragging, the mouse is held to the plot's left edge x = 1, so the template moves by 1 -
// grab.x. The release point is also held and does not move it further.
TEST_F(SortedSegmentsWindow, ATemplateDraggedPastThePlotsLeftEdgeStopsThereAndMayEndLeftOfIt) {
  adapter->SetTemplatesEditable(true);
  const SPoint grab = PointOnUnit1(30);
  ASSERT_EQ(window.RouteLButtonDown(0, grab), 1);
  window.RouteMouseMove(0, {-50, grab.y});
  EXPECT_EQ(adapter->TemplatePixelX(1), 1 + (1 - grab.x));
  ASSERT_EQ(window.RouteLButtonUp(0, {-80, 300}), 1);
  // The relative offset (1 - grab.x) / 200 is negative: the template may rest left of the plot.
  EXPECT_DOUBLE_EQ(adapter->TemplateRelativeX(1), (1.0 - grab.x) / 200);
  EXPECT_LT(adapter->TemplateRelativeX(1), 0);
}

// Hits allow |dx| up to 10 inclusive but |dy| strictly below 10. A unit without segments is never
// hit, and no template is hit while editing is off.
TEST_F(SortedSegmentsWindow, ATemplateIsHitWithinTenPixelsAcrossAndLessThanTenUpOrDown) {
  adapter->SetTemplatesEditable(true);
  const SPoint p = PointOnUnit1(35);  // the segment's right end
  const struct {
    int dx, dy, unit;
    bool hit;
  } cases[] = {
      {10, 0, 1, true},  {-10, 9, 1, true},  {11, 0, 1, false},
      {0, 10, 1, false}, {0, -10, 1, false}, {0, 0, 2, false},  // no segments of unit 2
  };
  for (const auto& c : cases) {
    EXPECT_EQ(adapter->HitTestUnitTemplate({p.x + c.dx, p.y + c.dy}, c.unit, 10, 10), c.hit)
        << c.dx << "," << c.dy << " unit " << c.unit;
  }
  adapter->SetTemplatesEditable(false);
  EXPECT_FALSE(adapter->HitTestUnitTemplate(p, 1, 10, 10));
}

// The title depends on the template kind and on whether templates are editable: pre and post for
// the default kind, the length alone for non-editable continuous-digital, and the four offsets
// before the length when editable.
TEST(SortedSegmentsAdapter, TheTitleShowsTheChannelsDetectionWindow) {
  auto rms = MakeSortedAdapter({.name = "Sp 3", .preMs = -0.3, .postMs = 1.2});
  rms->BuildTitle();
  EXPECT_EQ(rms->GetTitle(), "Pre 0.30, Post 1.20, Sp 3");
  EXPECT_TRUE(rms->IsTitleVisible());

  auto contDigit = MakeSortedAdapter({.name = "Sp 4", .postMs = 1.5});
  contDigit->SetTemplateKind(CAdapterSortedSegments::eKindContDigit);
  contDigit->SetTemplatesEditable(false);
  contDigit->BuildTitle();
  EXPECT_EQ(contDigit->GetTitle(), "Length 1.50, Sp 4");
  contDigit->SetTemplatesEditable(true);
  contDigit->SetOffsets({-0.5f, -0.3f, -0.2f, -0.1f});
  contDigit->SetRect(nullptr, kCell);
  contDigit->BuildTitle();
  EXPECT_EQ(contDigit->GetTitle(), "T1 -0.50, T2 -0.30, T3 -0.20, L -0.10, Length 1.50, Sp 4");

  // The title stands at the plot's bottom right, in its font and colours.
  CRecordingPainter painter;
  // The title is drawn 2 pixels inside the plot's bottom-right corner (right 199, bottom 98) in
  // font 258, and the previous font is selected again afterwards.
  contDigit->PrepareDraw();
  contDigit->Draw(nullptr, painter);
  ASSERT_EQ(painter.texts.size(), 1u);
  const auto& title = painter.texts[0];
  EXPECT_EQ(title.rect.right, 201 - 2);
  EXPECT_EQ(title.rect.bottom, 100 - 2);
  EXPECT_EQ(title.font, 258u);
  EXPECT_EQ(painter.font, 0u);
}

TEST(SortedSegmentsAdapter, MakesOneTemplatePerUnitAndNoLevelControls) {
  auto adapter = MakeSortedAdapter();
  EXPECT_TRUE(adapter->AreTemplatesEditable());
  EXPECT_TRUE(adapter->HasUnitTemplates());
  EXPECT_EQ(adapter->GetCount(), 9u);
  for (int u = 0; u < 9; ++u) EXPECT_EQ(adapter->GetUnitTemplate(u)->Unit(), u);
  EXPECT_EQ(adapter->LevelLine(), nullptr);
  EXPECT_EQ(adapter->LevelButton(0), nullptr);

  // Parameters again make the templates again, not twice.
  CAdapterSortedSegmentsParams params;
  // A second SetParams rebuilds the templates and still leaves 9, not 18.
  ASSERT_EQ(adapter->SetParams(&params), 0);
  EXPECT_EQ(adapter->GetCount(), 9u);
}

TEST_F(SortedSegmentsWindow, TheAxesTakeTheMouseWhereNoTemplateDoesButAClickThereIsNoDrop) {
  const SRect timeAxis = adapter->HorizontalScale()->GetRect();
  ASSERT_EQ(timeAxis, (SRect{1, 101, 201, 113}));
  const SPoint onAxis{100, 105};
  // The time axis takes the click and invalidates only its own rect, but the release is no drop,
  // and the adapter keeps capture until a move that it ignores.
  EXPECT_EQ(window.RouteSetCursor(0, onAxis), 0);  // the time axis does not zoom
  EXPECT_EQ(window.RouteLButtonDown(0, onAxis), 1);
  EXPECT_EQ(host.invalidatedRects, std::vector<SRect>{timeAxis});
  EXPECT_EQ(window.RouteLButtonUp(0, onAxis), 0);
  EXPECT_EQ(host.invalidatedAll, 1);
  // The adapter keeps the mouse until the next move finds nothing to do.
  EXPECT_EQ(window.GetCapturedAdapter(), adapter.get());
  EXPECT_EQ(window.RouteMouseMove(0, {300, 300}), 0);
  EXPECT_EQ(window.GetCapturedAdapter(), nullptr);
  EXPECT_FALSE(host.hasCapture);

  // An amplitude axis, when shown, zooms: the up-down cursor over it.
  CAdapterSortedSegmentsParams params;
  params.AmplitudeScale = 1;
  CAdapterSortedSegments withAmplitude;
  ASSERT_EQ(withAmplitude.SetParams(&params), 0);
  withAmplitude.SetRect(&host, kCell);
  // With AmplitudeScale set, the left axis answers the cursor request with the north-south sizing
  // cursor.
  EXPECT_EQ(withAmplitude.OnSetCursor(&host, 0, {5, 50}), 1);
  EXPECT_EQ(host.cursors.back(), IAdapterHost::kCursorSizeNS);
}

TEST_F(SortedSegmentsWindow, ALostCaptureEndsTheDragWhereItBegan) {
  adapter->SetTemplatesEditable(true);
  const SPoint grab = PointOnUnit1(10);
  ASSERT_EQ(window.RouteLButtonDown(0, grab), 1);
  window.RouteMouseMove(0, {grab.x + 30, grab.y});
  // Losing capture puts the template back at its start, pixel 1 and relative 0, and clears capture
  // in both the container and the adapter.
  window.OnCaptureLost();
  EXPECT_EQ(window.GetCapturedAdapter(), nullptr);
  EXPECT_EQ(adapter->GetCaptured(), nullptr);
  EXPECT_EQ(adapter->TemplatePixelX(1), 1);
  EXPECT_DOUBLE_EQ(adapter->TemplateRelativeX(1), 0.0);
  // The release that follows is no drop.
  EXPECT_EQ(window.RouteLButtonUp(0, {grab.x + 30, grab.y}), 0);
}
