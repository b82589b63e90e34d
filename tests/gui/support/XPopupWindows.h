#pragma once

// The windows of the test's X display that no window manager frames.

#include <vector>

struct SXRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const SXRect&) const = default;
};

// The mapped override-redirect windows on the screen (menus, the lists of
// drop-downs), as rectangles.
std::vector<SXRect> PopupWindowsOnScreen();
