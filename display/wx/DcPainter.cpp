#include "display/wx/DcPainter.h"

#include <wx/image.h>

#include "display/wx/DisplayResources.h"

CDcPainter::CDcPainter(wxDC& dc, wxWindow* window) : m_dc(dc), m_window(window) {}

uint32_t CDcPainter::SelectPen(uint32_t id) {
  const uint32_t old = m_pen;
  if (const wxPen* pen = DisplayPen(id)) {
    m_dc.SetPen(*pen);
    m_pen = id;
  }
  return old;
}

uint32_t CDcPainter::SelectFont(uint32_t id) {
  const uint32_t old = m_font;
  if (const wxFont* font = DisplayFont(id)) {
    m_dc.SetFont(*font);
    m_font = id;
  }
  return old;
}

uint32_t CDcPainter::SetTextColor(uint32_t id) {
  const uint32_t old = m_text;
  if (const wxColour* color = DisplayColor(id)) {
    m_dc.SetTextForeground(*color);
    m_text = id;
  }
  return old;
}

uint32_t CDcPainter::SetBackColor(uint32_t id) {
  const uint32_t old = m_back;
  if (const wxColour* color = DisplayColor(id)) {
    m_dc.SetTextBackground(*color);
    m_back = id;
  }
  return old;
}

void CDcPainter::Line(int x1, int y1, int x2, int y2) { m_dc.DrawLine(x1, y1, x2, y2); }

IDisplayPainter::Extent CDcPainter::TextExtent(const std::string& text) {
  const wxSize size = m_dc.GetTextExtent(wxString::FromUTF8(text));
  return {size.x, size.y};
}

void CDcPainter::Text(int x, int y, const std::string& text) {
  m_dc.SetBackgroundMode(wxBRUSHSTYLE_SOLID);
  m_dc.DrawText(wxString::FromUTF8(text), x, y);
}

bool CDcPainter::ImageSize(const std::string& file, int& width, int& height) {
  wxImage image;
  if (!wxFileExists(file) || !image.LoadFile(file)) return false;
  width = image.GetWidth();
  height = image.GetHeight();
  return true;
}

bool CDcPainter::Image(const std::string& file, int x, int y) {
  wxImage image;
  if (!wxFileExists(file) || !image.LoadFile(file)) return false;
  m_dc.DrawBitmap(wxBitmap(image), x, y);
  return true;
}

void CDcPainter::InvalidateAll() {
  if (m_window) m_window->Refresh();
}
