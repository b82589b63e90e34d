#pragma once

#include <functional>

// Resolution of the primary screen in pixels; 0 x 0 when the program runs
// without a display. The window program sets the source as its toolkit
// starts (PrepareToolkitStart).
struct SScreenSize {
  int width = 0;
  int height = 0;
};

SScreenSize GetScreenSize();
void SetScreenSizeSource(std::function<SScreenSize()> source);
