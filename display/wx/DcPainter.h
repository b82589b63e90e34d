#pragma once

#include <map>
#include <string>
#include <vector>

#include <wx/bitmap.h>
#include <wx/dc.h>
#include <wx/window.h>

#include "display/DisplayPainter.h"

// Draws the display objects into a device context with the display's
// resources. The window, when given, is the one repainted on request.
class CDcPainter : public IDisplayPainter {
 public:
  explicit CDcPainter(wxDC& dc, wxWindow* window = nullptr);

  uint32_t SelectPen(uint32_t id) override;
  uint32_t SelectFont(uint32_t id) override;
  uint32_t SetTextColor(uint32_t id) override;
  uint32_t SetBackColor(uint32_t id) override;
  void Line(int x1, int y1, int x2, int y2) override;
  void Polyline(const SPoint* points, int count) override;
  void FillRect(const SRect& rect, uint32_t brushId) override;
  Extent TextExtent(const std::string& text) override;
  void Text(int x, int y, const std::string& text) override;
  bool Image(const std::string& file, int x, int y) override;
  void InvalidateAll() override;

  // Reads an image file's size for the tool buttons.
  static bool ImageSize(const std::string& file, int& width, int& height);

 private:
  wxDC& m_dc;
  wxWindow* m_window;
  std::vector<wxPoint> m_points;  // kept between polylines, so drawing allocates once
  uint32_t m_pen = 0, m_font = 0, m_text = 0, m_back = 0;
};
