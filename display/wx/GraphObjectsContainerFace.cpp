/*
 * Paints a plot's axes, its contents and its graph objects, and routes mouse presses first to the
 * graph objects and then to the axes. A press that either one takes captures the mouse. The axis
 * that took it is kept in m_capturedScale so that later motion and the release reach it, and the
 * release clears it and frees the capture. Handlers pass a painter that only asks for a repaint,
 * so all drawing happens in Render.
 */
#include "display/wx/GraphObjectsContainerFace.h"

#include <wx/dcbuffer.h>

#include "display/GraphDragObject.h"
#include "display/SilentPainter.h"
#include "display/wx/DcPainter.h"

namespace {

// Handlers get this in place of the window's device context: the objects
// change their state and the window repaints (drawing on a client context
// outside painting does nothing on some platforms).
class CRepaintPainter : public CSilentPainter {
 public:
  explicit CRepaintPainter(wxWindow& window) : m_window(window) {}
  void InvalidateAll() override { m_window.Refresh(); }

 private:
  wxWindow& m_window;
};

SPoint PointOf(const wxMouseEvent& event) { return {event.GetX(), event.GetY()}; }

}  // namespace

GraphObjectsContainerFace::GraphObjectsContainerFace(wxWindow* parent, CGraphObjectsContainer& objects,
                                                     const SRect& plot)
    : wxWindow(parent, wxID_ANY), m_objects(objects), m_plot(plot) {
  // Render clears the whole area itself; this style skips a separate background erase, and
  // wxAutoBufferedPaintDC needs it.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, &GraphObjectsContainerFace::OnPaint, this);
  Bind(wxEVT_LEFT_DOWN, &GraphObjectsContainerFace::OnLeftDown, this);
  Bind(wxEVT_LEFT_UP, &GraphObjectsContainerFace::OnLeftUp, this);
  Bind(wxEVT_MOTION, &GraphObjectsContainerFace::OnMotion, this);
  Bind(wxEVT_MOUSE_CAPTURE_LOST, &GraphObjectsContainerFace::OnCaptureLost, this);
}

void GraphObjectsContainerFace::Render(wxDC& dc) {
  dc.SetBackground(*wxWHITE_BRUSH);
  dc.Clear();
  CDcPainter painter(dc, this);
  for (CKVScaleEx* scale : m_scales) {
    scale->Invalidate();
    scale->Draw(painter);
  }
  // The plot's contents stay inside it (its edges included).
  wxDCClipper clip(dc, wxRect(m_plot.left, m_plot.top, m_plot.Width() + 1, m_plot.Height() + 1));
  if (m_plotDrawer) m_plotDrawer(painter);
  // The paint starts from a cleared background, so every object is marked, not only those that
  // changed.
  for (size_t i = 0; i < m_objects.GetCount(); ++i) m_objects.GetAt(i)->MarkForDraw();
  m_objects.DrawObjects(painter);
}

void GraphObjectsContainerFace::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  Render(dc);
}

void GraphObjectsContainerFace::Capture() {
  // One capture per press, so the single ReleaseMouse in Release frees it.
  if (!HasCapture()) CaptureMouse();
}

void GraphObjectsContainerFace::Release() {
  if (HasCapture()) ReleaseMouse();
}

void GraphObjectsContainerFace::OnLeftDown(wxMouseEvent& event) {
  CRepaintPainter window(*this);
  const SPoint point = PointOf(event);
  // Graph objects come before the axes; an axis never sees a press that an object took.
  if (m_objects.RouteLButtonDown(&window, 0, point)) {
    Capture();
    Refresh();
    return;
  }
  for (CKVScaleEx* scale : m_scales) {
    if (scale->OnLButtonDown(point)) {
      // Only this axis gets the motion and release events until the button goes up.
      m_capturedScale = scale;
      Capture();
      Refresh();
      return;
    }
  }
  // An untaken press goes on to other handlers.
  event.Skip();
}

void GraphObjectsContainerFace::OnMotion(wxMouseEvent& event) {
  CRepaintPainter window(*this);
  const SPoint point = PointOf(event);
  // Because of the short-circuit, the captured axis gets no motion while the objects take it.
  if (m_objects.RouteMouseMove(&window, 0, point) || (m_capturedScale && m_capturedScale->OnMouseMove(point))) {
    Refresh();
  }
  event.Skip();
}

void GraphObjectsContainerFace::OnLeftUp(wxMouseEvent& event) {
  CRepaintPainter window(*this);
  const SPoint point = PointOf(event);
  const bool objectTook = m_objects.RouteLButtonUp(&window, 0, point) != 0;
  const bool scaleTook = m_capturedScale && m_capturedScale->OnLButtonUp(point);
  // The axis is cleared and the capture freed on every release, even one nothing took, so no drag
  // outlives the button.
  m_capturedScale = nullptr;
  Release();
  if (objectTook || scaleTook) Refresh();
  event.Skip();
}

void GraphObjectsContainerFace::OnCaptureLost(wxMouseCaptureLostEvent&) {
  // With the capture taken away no release will come, so the axis is forgotten and a dragged
  // object's drag is ended here.
  m_capturedScale = nullptr;
  if (CGraphObject* object = m_objects.GetCaptured()) {
    if (auto* drag = dynamic_cast<CGraphDragObject*>(object)) drag->EndDrag();
    m_objects.SetCaptured(nullptr);
  }
}
