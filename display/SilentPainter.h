#pragma once

#include "display/DisplayPainter.h"

// A painter that draws nothing: what the graph objects get as their window
// outside painting, where they change their state and ask for a repaint
// (InvalidateAll) instead of drawing.
class CSilentPainter : public IDisplayPainter {
 public:
  uint32_t SelectPen(uint32_t id) override { return 0; }
  uint32_t SelectFont(uint32_t id) override { return 0; }
  uint32_t SetTextColor(uint32_t id) override { return 0; }
  uint32_t SetBackColor(uint32_t id) override { return 0; }
  void Line(int, int, int, int) override {}
  Extent TextExtent(const std::string&) override { return {}; }
  void Text(int, int, const std::string&) override {}
  bool Image(const std::string&, int, int) override { return true; }
};
