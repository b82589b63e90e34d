/*
 * Checks whether a rectangle's width and height both fit the screen, and fills a window placement
 * from ten stored 16-bit values.
 */
#include "recording/WindowGeometry.h"

#include <cstdlib>

#include "platform/ScreenSize.h"

int FitsScreen(int left, int top, int right, int bottom) {
  const SScreenSize screen = GetScreenSize();
  // The corners are widened to long before subtracting, so opposite extremes do not overflow int;
  // reversed corners count the same, e.g. left 300, right 100 gives width 200.
  const long width = std::labs(long(right) - long(left));
  const long height = std::labs(long(bottom) - long(top));
  return width != 0 && height != 0 && width <= screen.width && height <= screen.height ? 0 : 1;
}

void PlacementFromShorts(const int16_t values[10], SPlacement& placement) {
  placement.length = 44;
  maprec::SWindowPlacement& p = placement.values;
  int32_t* fields[10] = {&p.flags, &p.showCommand, &p.minX, &p.minY,  &p.maxX,
                         &p.maxY,  &p.left,        &p.top,  &p.right, &p.bottom};
  // Each int16_t is sign-extended into its int32_t field, so -1 stays -1.
  for (int i = 0; i < 10; ++i) *fields[i] = values[i];
}
