/*
 * Wraps a CDcPainter. Polylines are appended to one graphics path, and every other drawing call or
 * pen, font or colour change first strokes that path, so what appears matches the call order. When
 * the device context has no graphics context, polylines go straight to the wrapped painter and
 * nothing is gathered.
 */
#include "display/wx/PathBatchingPainter.h"

CPathBatchingPainter::CPathBatchingPainter(wxDC& dc, wxWindow* window)
    : m_dc(dc), m_painter(dc, window), m_context(dc.GetGraphicsContext()) {
  if (m_context) m_path = m_context->CreatePath();
}

CPathBatchingPainter::~CPathBatchingPainter() { Flush(); }

void CPathBatchingPainter::Flush() {
  // m_pending is set only when a context exists, so m_context is non-null past this point.
  if (!m_pending) return;
  // Thousands of short lines: plain pixels draw several times faster than smoothed ones.
  const wxAntialiasMode smoothing = m_context->GetAntialiasMode();
  m_context->SetAntialiasMode(wxANTIALIAS_NONE);
  // The path is stroked with whatever pen the device context holds now; this is why SelectPen
  // flushes before it changes the pen.
  m_context->SetPen(m_dc.GetPen());
  m_context->StrokePath(m_path);
  m_context->SetAntialiasMode(smoothing);
  // A new path is needed, or the next flush would stroke these lines again.
  m_path = m_context->CreatePath();
  m_pending = false;
}

void CPathBatchingPainter::Polyline(const SPoint* points, int count) {
  if (!m_context) return m_painter.Polyline(points, count);
  // With fewer than two points there is no segment, and nothing is added.
  if (!points || count < 2) return;
  m_path.MoveToPoint(points[0].x, points[0].y);
  for (int i = 1; i < count; ++i) m_path.AddLineToPoint(points[i].x, points[i].y);
  m_pending = true;
}

uint32_t CPathBatchingPainter::SelectPen(uint32_t id) {
  Flush();
  return m_painter.SelectPen(id);
}

uint32_t CPathBatchingPainter::SelectFont(uint32_t id) {
  Flush();
  return m_painter.SelectFont(id);
}

uint32_t CPathBatchingPainter::SetTextColor(uint32_t id) {
  Flush();
  return m_painter.SetTextColor(id);
}

uint32_t CPathBatchingPainter::SetBackColor(uint32_t id) {
  Flush();
  return m_painter.SetBackColor(id);
}

void CPathBatchingPainter::Line(int x1, int y1, int x2, int y2) {
  Flush();
  m_painter.Line(x1, y1, x2, y2);
}

void CPathBatchingPainter::FillRect(const SRect& rect, uint32_t brushId) {
  Flush();
  m_painter.FillRect(rect, brushId);
}

// Measuring draws nothing, so it leaves the gathered path pending.
IDisplayPainter::Extent CPathBatchingPainter::TextExtent(const std::string& text) { return m_painter.TextExtent(text); }

void CPathBatchingPainter::Text(int x, int y, const std::string& text) {
  Flush();
  m_painter.Text(x, y, text);
}

bool CPathBatchingPainter::Image(const std::string& file, int x, int y) {
  Flush();
  return m_painter.Image(file, x, y);
}

void CPathBatchingPainter::InvalidateAll() { m_painter.InvalidateAll(); }
