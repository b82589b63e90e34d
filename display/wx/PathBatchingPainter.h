#pragma once

#include <wx/dc.h>
#include <wx/graphics.h>

#include "display/wx/DcPainter.h"

// A device-context painter that gathers the polylines drawn with one pen
// into one path and strokes it once (when the pen changes, anything else
// is drawn, or the painter goes): a grid of thousands of short segments
// draws in a fraction of the time one stroke per segment takes. Without a
// graphics context it draws each polyline as it comes.
class CPathBatchingPainter : public IDisplayPainter {
 public:
  CPathBatchingPainter(wxDC& dc, wxWindow* window);
  ~CPathBatchingPainter() override;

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

  // Strokes what was gathered.
  void Flush();

 private:
  wxDC& m_dc;
  CDcPainter m_painter;
  wxGraphicsContext* m_context;
  wxGraphicsPath m_path;
  bool m_pending = false;
};
