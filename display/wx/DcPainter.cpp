/*
 * Draws through a wxDC with the display's pooled resources. It records the id of the selected pen,
 * font and colours, so each selection returns the previous id for the caller to restore.
 */
#include "display/wx/DcPainter.h"

#include <wx/image.h>

#include "display/wx/DisplayResources.h"

CDcPainter::CDcPainter(wxDC& dc, wxWindow* window) : m_dc(dc), m_window(window) {}

namespace {

// Applies the resource of the id when the pool has it; the id before.
template <class T, class Apply>
uint32_t Choose(uint32_t& current, uint32_t id, const T* resource, Apply apply) {
  const uint32_t old = current;
  // An unknown id changes neither the DC nor the recorded id.
  if (resource) {
    apply(*resource);
    current = id;
  }
  return old;
}

}  // namespace

uint32_t CDcPainter::SelectPen(uint32_t id) {
  // SelectPen(5), with pen 5 in the pool, sets that pen and returns the id selected before it,
  // which is 0 at first.
  return Choose(m_pen, id, DisplayPen(id), [&](const wxPen& pen) { m_dc.SetPen(pen); });
}

uint32_t CDcPainter::SelectFont(uint32_t id) {
  return Choose(m_font, id, DisplayFont(id), [&](const wxFont& font) { m_dc.SetFont(font); });
}

uint32_t CDcPainter::SetTextColor(uint32_t id) {
  return Choose(m_text, id, DisplayColor(id), [&](const wxColour& c) { m_dc.SetTextForeground(c); });
}

uint32_t CDcPainter::SetBackColor(uint32_t id) {
  return Choose(m_back, id, DisplayColor(id), [&](const wxColour& c) { m_dc.SetTextBackground(c); });
}

void CDcPainter::Line(int x1, int y1, int x2, int y2) { m_dc.DrawLine(x1, y1, x2, y2); }

void CDcPainter::Polyline(const SPoint* points, int count) {
  if (!points || count < 2) return;
  m_points.resize(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) m_points[static_cast<size_t>(i)] = wxPoint(points[i].x, points[i].y);
  m_dc.DrawLines(count, m_points.data());
}

void CDcPainter::FillRect(const SRect& rect, uint32_t brushId) {
  const wxBrush* brush = DisplayBrush(brushId);
  if (!brush || rect.IsEmpty()) return;
  // The changers restore the previous brush and pen when the scope ends; the transparent pen draws
  // the rectangle without an outline.
  wxDCBrushChanger brushChanger(m_dc, *brush);
  wxDCPenChanger penChanger(m_dc, *wxTRANSPARENT_PEN);
  m_dc.DrawRectangle(rect.left, rect.top, rect.Width(), rect.Height());
}

IDisplayPainter::Extent CDcPainter::TextExtent(const std::string& text) {
  const wxSize size = m_dc.GetTextExtent(wxString::FromUTF8(text));
  return {size.x, size.y};
}

void CDcPainter::Text(int x, int y, const std::string& text) {
  // Solid mode fills behind the text with the colour set by SetBackColor.
  m_dc.SetBackgroundMode(wxBRUSHSTYLE_SOLID);
  m_dc.DrawText(wxString::FromUTF8(text), x, y);
}

bool CDcPainter::ImageSize(const std::string& file, int& width, int& height) {
  wxImage image;
  // A missing or unreadable file gives false and leaves width and height unchanged.
  if (!wxFileExists(file) || !image.LoadFile(file)) return false;
  width = image.GetWidth();
  height = image.GetHeight();
  return true;
}

bool CDcPainter::Image(const std::string& file, int x, int y) {
  wxImage image;
  // The file is read and decoded on every call.
  if (!wxFileExists(file) || !image.LoadFile(file)) return false;
  m_dc.DrawBitmap(wxBitmap(image), x, y);
  return true;
}

void CDcPainter::InvalidateAll() {
  // Without a window the request is dropped.
  if (m_window) m_window->Refresh();
}
