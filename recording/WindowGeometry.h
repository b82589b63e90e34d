#pragma once

// Window geometry helpers: a rectangle of fractions and window placements
// made of stored 16-bit values.

#include <array>
#include <cstdint>

#include "recording/Group.h"

// Four floats; null when all four are exactly 0.
struct SFloatRect {
  float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;

  SFloatRect() = default;
  SFloatRect(float l, float t, float r, float b) : left(l), top(t), right(r), bottom(b) {}
  void SetZero() { *this = SFloatRect(); }
  bool IsNull() const { return left == 0.0f && top == 0.0f && right == 0.0f && bottom == 0.0f; }
  std::array<float, 4> ToArray() const { return {left, top, right, bottom}; }
};

// 0 when the rectangle between the two corners has a non-zero width and
// height no larger than the screen's resolution; 1 otherwise (also without
// a screen).
int FitsScreen(int left, int top, int right, int bottom);

// A placement of length 44 whose ten values are the ten 16-bit values
// (flags, show command, minimised x, y, maximised x, y, normal left, top,
// right, bottom), sign-extended.
void PlacementFromShorts(const int16_t values[10], SPlacement& placement);
