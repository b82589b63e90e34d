/*
 * Drives drag objects on a plot rect through mouse-down, move and up with a recording painter,
 * then checks their relative positions, clamping and owner notices. It covers a marker hit within
 * a tolerance, a unit template whose hit area comes from a host, a level line with a hit band and
 * a mirror mode, a container that routes a click to the first object that takes it, and tool
 * buttons with their fixed-size container.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "display/GraphObjectLevelLine.h"
#include "display/GraphObjectUnitSpikes.h"
#include "display/GraphObjectsContainer.h"
#include "display/KVToolButton.h"
#include "tests/display/RecordingPainter.h"

namespace {

// A marker hit within its tolerance of its pixel position.
class CMarker : public CGraphDragObject {
 public:
  // A hidden marker never hits. Otherwise a point hits within m_toleranceX and m_toleranceY of the
  // marker's pixel position.
  bool HitTest(SPoint p) const override {
    return IsVisible() && std::abs(p.x - PixelX()) <= m_toleranceX && std::abs(p.y - PixelY()) <= m_toleranceY;
  }
  // Draws a 1 px line so the painter records the pen, for example the dragging pen.
  void DrawShape(IDisplayPainter& dc) override { dc.Line(PixelX(), PixelY(), PixelX() + 1, PixelY()); }
};

class CNotes : public CKVEventListener {
 public:
  // Keeps each notified id in order, so a test can check for exactly one notice.
  void OnObjectNotify(int id) override { ids.push_back(id); }
  std::vector<int> ids;
};

// Its segments span 100 px to the right of the template point.
class CTemplateHost : public IUnitTemplateHost {
 public:
  // The hit area runs from tx left of the template point to 100 + tx right of it, within ty
  // vertically.
  bool HitTestUnitTemplate(SPoint p, int unit, int tx, int ty) const override {
    return object && p.x >= object->PixelX() - tx && p.x <= object->PixelX() + 100 + tx &&
           std::abs(p.y - object->PixelY()) < ty;
  }
  void SetXDirty() override { ++xDirty; }
  const CGraphObjectUnitSpikes* object = nullptr;
  int xDirty = 0;
};

// A 200x100 plot at (30, 10): relative (0.5, 0.5) is pixel (130, 60).
const SRect kPlot{30, 10, 230, 110};

TEST(GraphDrag, DragSequenceStaysOnThePlot) {
  struct Step {
    const char* what;
    SPoint up;
    double relX, relY;
  } steps[] = {
      {"inside", {150, 70}, 0.6, 0.6},
      // grabbed 2 px right of and above the marker: the grab point stops on the edge
      {"past the right and bottom edges", {900, 900}, 0.99, 1.0},
      {"past the left and top edges", {-50, -40}, 0.0, 0.02},
  };
  for (const Step& s : steps) {
    CMarker marker;
    CNotes owner;
    marker.SetOwner(&owner, 7);
    marker.SetRect(nullptr, &kPlot);
    marker.SetRelative(0.5, 0.5);  // pixel (130, 60)
    CRecordingPainter dc;
    ASSERT_EQ(marker.OnLButtonDown(&dc, 0, {132, 58}), 1) << s.what;
    EXPECT_TRUE(marker.IsDragging());
    EXPECT_EQ(dc.lines.back().pen, CGraphObject::kPenDragging);
    // The grab point is held on the right edge at 230, so the offset is 230 - 132 = 98.
    EXPECT_EQ(marker.OnMouseMove(&dc, 0, {1000, 58}), 1);
    EXPECT_EQ(marker.DragOffset().x, 230 - 132);  // the drag point stays on the edge
    EXPECT_EQ(marker.OnLButtonUp(&dc, 0, {s.up.x + 2, s.up.y - 2}), 1);
    EXPECT_NEAR(marker.RelativeX(), s.relX, 1e-12) << s.what;
    EXPECT_NEAR(marker.RelativeY(), s.relY, 1e-12) << s.what;
    EXPECT_FALSE(marker.IsDragging());
    EXPECT_EQ(marker.DragOffset().x, 0);
    EXPECT_EQ(owner.ids, std::vector<int>{7});
    EXPECT_GE(marker.PixelX(), kPlot.left);
    EXPECT_LE(marker.PixelX(), kPlot.right);
  }
}

TEST(GraphDrag, MissesWithoutContextAndZeroSizePlot) {
  CMarker marker;
  marker.SetRect(nullptr, &kPlot);
  marker.SetRelative(0.5, 0.5);
  CRecordingPainter dc;
  // 20 px is outside the marker's tolerance, so nothing is hit. Move and up with no drag under way
  // also return 0.
  EXPECT_EQ(marker.OnLButtonDown(&dc, 0, {150, 60}), 0);  // 20 px off
  EXPECT_EQ(marker.OnMouseMove(&dc, 0, {150, 60}), 0);
  EXPECT_EQ(marker.OnLButtonUp(&dc, 0, {150, 60}), 0);
  // The press is accepted, but without a painter no drag begins.
  EXPECT_EQ(marker.OnLButtonDown(nullptr, 0, {130, 60}), 1);  // hit, but no context
  EXPECT_FALSE(marker.IsDragging());

  // On a zero-size plot, a drop leaves the relative position as it was.
  const SRect flat{30, 10, 30, 10};
  CMarker tiny;
  tiny.SetRect(nullptr, &flat);
  tiny.SetRelative(0.25, 0.75);
  ASSERT_EQ(tiny.OnLButtonDown(&dc, 0, {30, 10}), 1);
  tiny.OnLButtonUp(&dc, 0, {90, 90});
  EXPECT_DOUBLE_EQ(tiny.RelativeX(), 0.25);
  EXPECT_DOUBLE_EQ(tiny.RelativeY(), 0.75);
}

TEST(GraphDrag, UnitTemplateKeepsItsGrabPointOnThePlotButNotItsOrigin) {
  CTemplateHost host;
  CGraphObjectUnitSpikes unit(&host, 2);
  host.object = &unit;
  unit.SetRect(nullptr, &kPlot);
  unit.SetRelative(0.5, 0.5);  // template point (130, 60), segments to 230
  CRecordingPainter dc;
  // (200, 60) is 70 px right of the template point, inside the host's 100 px span. The press
  // invalidates and marks X as dirty.
  ASSERT_EQ(unit.OnLButtonDown(&dc, 0, {200, 60}), 1);  // on the right part
  EXPECT_GT(dc.invalidations, 0);
  EXPECT_GT(host.xDirty, 0);
  unit.OnLButtonUp(&dc, 0, {-100, 60});  // held at x 30
  // The grab point stops at x 30, so the template point lands at 30 - 70 = -40. That gives (-40 -
  // 30) / 200 = -0.35, outside 0...1 and unlike the marker.
  EXPECT_NEAR(unit.RelativeX(), (100.0 + 30 - 200) / 200, 1e-12);
  unit.Hide();
  EXPECT_FALSE(unit.HitTest({130, 60}));
}

TEST(GraphDrag, LevelLineHitBandDragAndMirror) {
  CGraphObjectLevelLine line;
  CNotes owner;
  EXPECT_EQ(line.Attach(&owner), 1);
  EXPECT_EQ(line.GetID(), CGraphObjectLevelLine::kOwnerId);
  const SRect plot{0, 0, 100, 100};
  line.SetRect(nullptr, &plot);
  line.SetRelative(0, 0.3);  // y 30
  struct Hit {
    SPoint p;
    bool hit;
  } hits[] = {{{50, 20}, true}, {{50, 39}, true}, {{50, 40}, false}, {{50, 19}, false}, {{100, 30}, false}};
  for (const Hit& h : hits) EXPECT_EQ(line.HitTest(h.p), h.hit) << h.p.y;

  CRecordingPainter dc;
  line.SetMode(2);
  // Mode 4 is refused and mode 2 stays. In mode 2 the line is drawn twice, the second copy at y 70
  // = 100 - 30.
  line.SetMode(4);  // not a mode
  EXPECT_EQ(line.Mode(), 2);
  line.Draw(dc);
  ASSERT_EQ(dc.lines.size(), 2u);
  EXPECT_EQ(dc.lines[1].y1, 70);

  ASSERT_EQ(line.OnLButtonDown(&dc, 0, {50, 30}), 1);
  // Dragged far below, the line stops at the bottom (1.0), and the owner receives 16.
  line.OnLButtonUp(&dc, 0, {50, 5000});
  EXPECT_DOUBLE_EQ(line.RelativeY(), 1.0);
  EXPECT_EQ(owner.ids, std::vector<int>{16});
}

TEST(GraphContainer, RoutesToFirstAcceptingAndForgetsRemoved) {
  CGraphObjectsContainer container;
  // A null object is refused with -2.
  EXPECT_EQ(container.AddGraphObject(nullptr), -2);
  for (double x : {0.1, 0.5, 0.5}) {
    auto marker = std::make_unique<CMarker>();
    marker->SetRect(nullptr, &kPlot);
    marker->SetRelative(x, 0.5);
    EXPECT_EQ(container.AddGraphObject(std::move(marker)), 0);
  }
  CRecordingPainter dc;
  EXPECT_EQ(container.RouteLButtonDown(&dc, 0, {300, 300}), 0);
  // Markers 1 and 2 both sit at (130, 60), and the earlier one, index 1, takes the click and the
  // capture.
  ASSERT_EQ(container.RouteLButtonDown(&dc, 0, {130, 60}), 1);
  EXPECT_EQ(container.GetCaptured(), container.GetAt(1));
  // Removing the captured object also drops the capture. Index 2 no longer exists after removal.
  container.RemoveAt(1);
  EXPECT_EQ(container.GetCaptured(), nullptr);
  EXPECT_EQ(container.GetCount(), 2u);
  EXPECT_EQ(container.GetAt(2), nullptr);
  container.RemoveAll();
  EXPECT_EQ(container.GetCount(), 0u);
}

TEST(ToolButtons, LooksHitsAndContainerLimits) {
  auto sizer = [](const std::string& file, int& w, int& h) {
    if (file == "missing.bmp") return false;
    w = file == "wide.bmp" ? 24 : 16;
    h = 16;
    return true;
  };
  CKVToolButton button;
  // Loading fails if the sizer cannot read any one of the four images.
  EXPECT_FALSE(button.LoadImages("n.bmp", "f.bmp", "missing.bmp", "s.bmp", sizer));
  ASSERT_TRUE(button.LoadImages("n.bmp", "wide.bmp", "d.bmp", "s.bmp", sizer));
  const SRect corner{100, 5, 0, 0};
  button.SetRect(nullptr, &corner);
  // Only the corner of the given rect is used. The size, here 24x16, comes from the loaded images.
  EXPECT_EQ(button.Rect(), (SRect{100, 5, 124, 21}));
  CRecordingPainter dc;
  EXPECT_EQ(button.OnLButtonDown(&dc, 0, {110, 10}), 1);
  // The button takes the click but has no owner to tell.
  EXPECT_EQ(button.OnLButtonUp(&dc, 0, {110, 10}), 1);  // the click reaches nobody
  button.SetFocusLook();
  button.Draw(dc);
  // The focus look draws the second image passed to LoadImages.
  EXPECT_EQ(dc.images, std::vector<std::string>{"wide.bmp"});
  button.SetDisabled();
  EXPECT_FALSE(button.HitTest({110, 10}));
  EXPECT_EQ(button.OnLButtonDown(&dc, 0, {110, 10}), 0);

  CKVToolButtonsContainer buttons;
  EXPECT_EQ(buttons.Add(nullptr), -2);
  // The container holds eight buttons. A ninth, or removing index 8, gives kOutOfRange, and
  // removing one makes room again.
  CKVToolButton others[8];
  for (auto& other : others) EXPECT_EQ(buttons.Add(&other), 0);
  EXPECT_EQ(buttons.Add(&button), CKVToolButtonsContainer::kOutOfRange);
  EXPECT_EQ(buttons.RemoveAt(8), CKVToolButtonsContainer::kOutOfRange);
  EXPECT_EQ(buttons.RemoveAt(0), 0);
  EXPECT_EQ(buttons.Add(&button), 0);
  buttons.UpdateBounds();
  // The bounds equal the one button with a rect, since the default buttons do not widen them.
  EXPECT_EQ(buttons.Bounds(), (SRect{100, 5, 124, 21}));
  EXPECT_TRUE(buttons.HitTest({101, 6}));
  EXPECT_TRUE(button.IsRedrawPending());
}

}  // namespace
