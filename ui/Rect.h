#pragma once

#include <algorithm>

// A point and a rectangle in pixels; right and bottom lie just outside.
struct SPoint {
  int x = 0;
  int y = 0;
};

struct SRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool IsEmpty() const { return right <= left || bottom <= top; }
  bool Contains(SPoint p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
  bool Intersects(const SRect& other) const {
    return std::max(left, other.left) < std::min(right, other.right) &&
           std::max(top, other.top) < std::min(bottom, other.bottom);
  }
  bool operator==(const SRect&) const = default;
};
