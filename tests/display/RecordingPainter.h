/*
 * Stands in for the real painter in display tests. Each draw call is appended to a public vector
 * together with the pen or font selected at that moment, and tests read those vectors after a
 * paint. Text extents are fixed, so text positions can be computed exactly.
 */
#pragma once

#include <string>
#include <vector>

#include "display/DisplayPainter.h"
#include "ui/Rect.h"

// Records what is drawn; texts measure 6 pixels a character and 10 high.
class CRecordingPainter : public IDisplayPainter {
 public:
  struct SLine {
    int x1, y1, x2, y2;
    uint32_t pen;
  };
  struct SPolyline {
    std::vector<SPoint> points;
    uint32_t pen;
  };
  struct SFill {
    SRect rect;
    uint32_t brush;
  };
  struct SText {
    SRect rect;
    std::string text;
    uint32_t font;
  };

  // Each select returns the id it replaces, so drawing code can restore it; tests check that
  // painter.pen is back to 0 after a paint.
  uint32_t SelectPen(uint32_t id) override { return Swap(pen, id); }
  uint32_t SelectFont(uint32_t id) override { return Swap(font, id); }
  uint32_t SetTextColor(uint32_t id) override { return Swap(textColor, id); }
  uint32_t SetBackColor(uint32_t id) override { return Swap(backColor, id); }
  void Line(int x1, int y1, int x2, int y2) override { lines.push_back({x1, y1, x2, y2, pen}); }
  // The points are copied out, because the caller's array need not outlive the call.
  void Polyline(const SPoint* points, int count) override { polylines.push_back({{points, points + count}, pen}); }
  void FillRect(const SRect& rect, uint32_t brush) override { fills.push_back({rect, brush}); }
  Extent TextExtent(const std::string& text) override { return {6 * static_cast<int>(text.size()), 10}; }
  void Text(int x, int y, const std::string& text) override {
    const Extent e = TextExtent(text);
    texts.push_back({{x, y, x + e.width, y + e.height}, text, font});
  }
  bool Image(const std::string& file, int x, int y) override {
    images.push_back(file);
    return true;
  }
  void InvalidateAll() override { ++invalidations; }

  // Clear empties only the recorded draws; the selected ids and the invalidation count carry over
  // from one paint to the next.
  void Clear() {
    lines.clear();
    polylines.clear();
    fills.clear();
    texts.clear();
    images.clear();
  }

  uint32_t pen = 0, font = 0, textColor = 0, backColor = 0;
  std::vector<SLine> lines;
  std::vector<SPolyline> polylines;
  std::vector<SFill> fills;
  std::vector<SText> texts;
  std::vector<std::string> images;
  int invalidations = 0;

 private:
  static uint32_t Swap(uint32_t& slot, uint32_t id) {
    const uint32_t old = slot;
    slot = id;
    return old;
  }
};
