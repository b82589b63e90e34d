// The display's faces on a virtual display: graph objects and axes drawn
// into a bitmap, and dragged with mouse events sent to the window.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/init.h>

#include "display/GraphObjectLevelLine.h"
#include "display/GraphObjectUnitSpikes.h"
#include "display/KVToolButton.h"
#include "display/wx/DcPainter.h"
#include "display/wx/GraphObjectsContainerFace.h"
#include "tests/support/TempDir.h"

namespace {

// Starts the toolkit once, when a display is there.
bool ToolkitUp() {
  // The lambda runs only once, so a failed start is not tried again. The argument array is static
  // so that it outlives this call. With no DISPLAY set, the toolkit is never started.
  static const bool up = [] {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) return false;
    static int argc = 1;
    static char name[] = "test_display";
    static char* argv[] = {name, nullptr};
    wxApp::SetInstance(new wxApp);
    return wxEntryStart(argc, argv) && wxTheApp->CallOnInit();
  }();
  return up;
}

// Ten rounds of processing, dispatching and yielding give events queued by earlier handlers, such
// as repaints, a chance to run.
void Settle() {
  for (int i = 0; i < 10; ++i) {
    wxTheApp->ProcessPendingEvents();
    while (wxTheApp->Pending()) wxTheApp->Dispatch();
    wxTheApp->Yield(true);
  }
}

// The face drawn into a bitmap, saved to path as a PNG.
wxBitmap Picture(GraphObjectsContainerFace& face, const std::string& path) {
  // The DC is scoped so that it is destroyed, and the bitmap deselected, before the bitmap is
  // saved and returned.
  const wxSize size = face.GetClientSize();
  wxBitmap bitmap(size.x, size.y, 24);
  {
    wxMemoryDC dc(bitmap);
    face.Render(dc);
  }
  EXPECT_TRUE(bitmap.SaveFile(path, wxBITMAP_TYPE_PNG));
  return bitmap;
}

wxColour PixelAt(const wxBitmap& bitmap, int x, int y) {
  // The whole bitmap is converted on each call.
  const wxImage image = bitmap.ConvertToImage();
  return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

void SendMouse(wxWindow& window, wxEventType type, int x, int y) {
  wxMouseEvent event(type);
  event.SetEventObject(&window);
  event.SetPosition(wxPoint(x, y));
  // Only the release clears the left-button flag, so motion events count as a drag with the button
  // held.
  event.m_leftDown = type != wxEVT_LEFT_UP;
  window.GetEventHandler()->ProcessEvent(event);
  Settle();
}

// A unit's segments: a spike shape drawn from the template point.
class CSpikeHost : public IUnitTemplateHost {
 public:
  bool HitTestUnitTemplate(SPoint p, int, int tx, int ty) const override {
    // The hit zone runs from the template point to 60 pixels right of it, widened by tx at both
    // ends, and lies within ty rows vertically.
    return p.x >= unit->PixelX() - tx && p.x <= unit->PixelX() + 60 + tx && std::abs(p.y - unit->PixelY()) < ty;
  }
  void SetXDirty() override {}
  void DrawSegments(IDisplayPainter& dc) const {
    const int x = unit->PixelX(), y = unit->PixelY();
    dc.SelectPen(1538);
    // The offsets are taken from the template point and end 60 pixels to the right, matching the
    // width used by the hit test.
    const int shape[][2] = {{0, 0}, {10, -2}, {18, -40}, {26, 30}, {36, 6}, {60, 0}};
    for (size_t i = 0; i + 1 < std::size(shape); ++i) {
      dc.Line(x + shape[i][0], y + shape[i][1], x + shape[i + 1][0], y + shape[i + 1][1]);
    }
  }
  CGraphObjectUnitSpikes* unit = nullptr;
};

class DisplayFace : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipping here covers every test in the fixture when no display can be opened.
    if (!ToolkitUp()) GTEST_SKIP() << "no display";
  }
};

TEST_F(DisplayFace, PlotWithAxesLevelLineTemplateAndButtons) {
  CTempDir temp;
  // Two button images made here.
  std::vector<std::string> files;
  for (auto [name, colour] : {std::pair{"normal", wxColour(60, 120, 220)}, std::pair{"focus", wxColour(240, 160, 0)}}) {
    wxBitmap bitmap(18, 18, 24);
    {
      wxMemoryDC dc(bitmap);
      dc.SetBackground(wxBrush(colour));
      dc.Clear();
    }
    files.push_back(temp.File(std::string(name) + ".bmp"));
    ASSERT_TRUE(bitmap.SaveFile(files.back(), wxBITMAP_TYPE_BMP));
  }

  wxFrame frame(nullptr, wxID_ANY, "Spike display", wxDefaultPosition, wxSize(420, 300));
  CGraphObjectsContainer objects;
  const SRect plot{50, 20, 380, 220};
  // The frame takes ownership of the face. The plot rectangle sets where graph objects may be
  // placed, and the axes are drawn around it.
  auto* face = new GraphObjectsContainerFace(&frame, objects, plot);
  frame.SetClientSize(400, 260);
  face->SetSize(0, 0, 400, 260);

  CKVVerticalScaleEx amplitude;
  amplitude.SetColors({257, 514, 514, 516, 515, 518, 0, 0, 0});
  amplitude.SetLimits(-5, 5);
  amplitude.SetBaseStep(0.01);
  amplitude.SetStart(-5);
  amplitude.SetEnd(5);
  amplitude.SetLabelsShown(true);
  amplitude.SetRect({10, plot.top, plot.left - 2, plot.bottom});
  CKVHorizontalScaleEx time;
  time.SetLimits(-0.3, 1.5);
  time.SetBaseStep(0.001);
  time.SetMajorEvery(3);
  time.SetStart(-0.3);
  time.SetEnd(1.5);
  time.SetLabelsShown(true);
  time.SetRect({plot.left, plot.bottom + 2, plot.right, plot.bottom + 30});
  face->AddScale(amplitude);
  face->AddScale(time);

  auto line = std::make_unique<CGraphObjectLevelLine>();
  line->SetRect(nullptr, &plot);
  // The y position is 20 + 0.25 × 200 = 70 rows. The mirror checked later sits at 220 − 50 = 170.
  line->SetRelative(0, 0.25);  // y 70
  line->SetMode(2);
  CGraphObjectLevelLine* level = line.get();
  ASSERT_EQ(objects.AddGraphObject(std::move(line)), 0);

  CSpikeHost host;
  auto unit = std::make_unique<CGraphObjectUnitSpikes>(&host, 1);
  unit->SetRect(nullptr, &plot);
  // The point is at x = 50 + 0.3 × 330 = 149 and y = 20 + 0.55 × 200 = 130.
  unit->SetRelative(0.3, 0.55);  // (149, 130)
  host.unit = unit.get();
  ASSERT_EQ(objects.AddGraphObject(std::move(unit)), 0);
  face->SetPlotDrawer([&](IDisplayPainter& dc) { host.DrawSegments(dc); });

  auto button = std::make_unique<CKVToolButton>();
  ASSERT_TRUE(button->LoadImages(files[0], files[1], files[0], files[0], CDcPainter::ImageSize));
  // Only the top-left corner is given. The checked pixel at (plot.right − 15, plot.top + 10) lies
  // inside the 18-pixel image placed there.
  const SRect corner{plot.right - 22, plot.top + 4, 0, 0};
  button->SetRect(nullptr, &corner);
  ASSERT_EQ(objects.AddGraphObject(std::move(button)), 0);

  frame.Show();
  Settle();

  wxBitmap before = Picture(*face, temp.File("SpikePlotGraphObjects.png"));
  EXPECT_EQ(PixelAt(before, 200, 70), wxColour(0xB9, 0x00, 0x5C));                     // level line, pen 1553
  EXPECT_EQ(PixelAt(before, 200, 170), wxColour(0xB9, 0x00, 0x5C));                    // its mirror
  EXPECT_EQ(PixelAt(before, plot.right - 15, plot.top + 10), wxColour(60, 120, 220));  // button

  // Drag the level line far below the plot: it stops on the bottom edge.
  SendMouse(*face, wxEVT_LEFT_DOWN, 120, 70);
  EXPECT_TRUE(level->IsDragging());
  SendMouse(*face, wxEVT_MOTION, 120, 400);
  SendMouse(*face, wxEVT_LEFT_UP, 120, 500);
  EXPECT_FALSE(level->IsDragging());
  // A relative y of 1.0 is the plot's bottom edge, the furthest the line can be dragged.
  EXPECT_DOUBLE_EQ(level->RelativeY(), 1.0);

  // Drag the template by its tail to the left, past the plot.
  CGraphObjectUnitSpikes* spikes = host.unit;
  // The press lands 50 pixels right of the template point. That is inside its hit zone, and to the
  // right of the level line, which now lies at the bottom.
  SendMouse(*face, wxEVT_LEFT_DOWN, spikes->PixelX() + 50, spikes->PixelY());
  EXPECT_TRUE(spikes->IsDragging());
  SendMouse(*face, wxEVT_MOTION, -300, spikes->PixelY());
  SendMouse(*face, wxEVT_LEFT_UP, -300, 130);
  // The grab point stops on plot.left, so the template point ends 50 pixels left of the plot.
  EXPECT_NEAR(spikes->PixelX(), plot.left - 50, 1);  // the grab point stopped on the edge
  // The container holds no captured object once the release has ended the drag.
  EXPECT_EQ(objects.GetCaptured(), nullptr);

  wxBitmap after = Picture(*face, temp.File("SpikePlotGraphObjectsDragged.png"));
  EXPECT_EQ(PixelAt(after, 200, plot.bottom), wxColour(0xB9, 0x00, 0x5C));
  // After the drag, the line is drawn at the bottom row and no longer at row 70.
  EXPECT_NE(PixelAt(after, 200, 70), wxColour(0xB9, 0x00, 0x5C));
}

}  // namespace
