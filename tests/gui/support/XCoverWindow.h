#pragma once

// A window of another X client over an area of the test's display, in one
// colour, as long as the object lives: what it covers is drawn again once it
// goes. No window manager moves or stacks it (it is placed as a menu is).

#include "tests/gui/support/XPopupWindows.h"

class CXCoverWindow {
 public:
  CXCoverWindow(const SXRect& area, unsigned long rgb);  // opens the display named by DISPLAY
  ~CXCoverWindow();
  CXCoverWindow(const CXCoverWindow&) = delete;
  CXCoverWindow& operator=(const CXCoverWindow&) = delete;

  bool Shown() const { return m_window != 0; }

 private:
  struct SDisplay;
  SDisplay* m_display;
  unsigned long m_window = 0;
};
