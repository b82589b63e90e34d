#pragma once

// Another program's top-level windows on the test's X display, seen and
// handled as the window manager and the user would.

#include <optional>
#include <string>

#include "tests/gui/support/XPopupWindows.h"

struct SXPoint {
  int x = 0;
  int y = 0;
  bool operator==(const SXPoint&) const = default;
};

class CXClientWindows {
 public:
  CXClientWindows();  // opens the display named by DISPLAY
  ~CXClientWindows();
  CXClientWindows(const CXClientWindows&) = delete;
  CXClientWindows& operator=(const CXClientWindows&) = delete;

  // The window titled title of the process pid, once it is mapped; nothing
  // when it does not come within the seconds (with 0: looked for once).
  std::optional<unsigned long> WaitForWindow(int pid, const std::string& title, int seconds);
  // Where its frame's top left corner is on the screen (the window manager's
  // decorations included), as the program reports its own position.
  SXPoint FramePosition(unsigned long window);
  // The window inside the manager's frame: where it is on the screen, and its size.
  SXRect ClientArea(unsigned long window);
  // True when the window asks the manager for a place of its own (its size
  // hints name a position); else the manager places it where it likes.
  bool AsksForItsPlace(unsigned long window);
  // What the close box (and Alt+F4 through a window manager) sends.
  void RequestClose(unsigned long window);

 private:
  struct SDisplay;
  SDisplay* m_display;
};
