#pragma once

#include <cstdint>
#include <string>

#include "ui/Rect.h"

// What the display objects draw with: resources are chosen by the pool's
// ids, so the geometry stays free of the toolkit. The wx face draws into a
// device context; tests record the calls.
class IDisplayPainter {
 public:
  struct Extent {
    int width = 0;
    int height = 0;
  };

  virtual ~IDisplayPainter() = default;

  // Each returns the id that was selected before (0 for none), so the
  // caller can restore it; an id the pool lacks leaves the current one.
  virtual uint32_t SelectPen(uint32_t id) = 0;
  virtual uint32_t SelectFont(uint32_t id) = 0;
  virtual uint32_t SetTextColor(uint32_t id) = 0;
  virtual uint32_t SetBackColor(uint32_t id) = 0;

  virtual void Line(int x1, int y1, int x2, int y2) = 0;
  // Joined lines through the points, with the current pen.
  virtual void Polyline(const SPoint* points, int count) {
    for (int i = 1; i < count; ++i) Line(points[i - 1].x, points[i - 1].y, points[i].x, points[i].y);
  }
  // The rectangle filled with the brush of the id (nothing when the pool lacks it).
  virtual void FillRect(const SRect& rect, uint32_t brushId) {}
  virtual Extent TextExtent(const std::string& text) = 0;
  // Text with an opaque background of the back colour.
  virtual void Text(int x, int y, const std::string& text) = 0;
  // An image file at its own size; false when it cannot be drawn.
  virtual bool Image(const std::string& file, int x, int y) = 0;
  // The host window must repaint (all of it).
  virtual void InvalidateAll() {}
};
