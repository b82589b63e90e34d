#pragma once

// What a user's mouse, keyboard and the window manager do to another
// program's windows on the bench's X display: a click, a key, and pings that
// time how soon the program's window thread answers.

#include <optional>

class CXUserInput {
 public:
  CXUserInput();  // the display named by DISPLAY, the XTest extension of libXtst
  ~CXUserInput();
  CXUserInput(const CXUserInput&) = delete;
  CXUserInput& operator=(const CXUserInput&) = delete;

  // Whether a click can be made (a display, XTest).
  bool CanClick() const;
  // The left button pressed and released at this point of the screen.
  void Click(int x, int y);
  // A key (an X keysym such as XK_Tab) pressed and released, with Shift
  // held when shift; it goes to the window that has the keyboard focus.
  void Key(unsigned long keysym, bool shift = false);

  // Pings the window as a window manager does (_NET_WM_PING) if the last
  // ping was answered, at most every 250 ms; the program answers from its
  // event loop. Returns the seconds the last ping has waited so far
  // unanswered, 0 when it was answered.
  double Ping(unsigned long window);
  // The longest a ping waited since the last call.
  double LongestWait();

 private:
  struct SDisplay;
  SDisplay* m_display;
};
