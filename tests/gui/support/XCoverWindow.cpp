/*
 * Opens its own connection to the display and shows on it an override-redirect window over the
 * area, filled with one background pixel; the destructor destroys that window and closes the
 * connection.
 */
#include "tests/gui/support/XCoverWindow.h"

#include <X11/Xlib.h>

struct CXCoverWindow::SDisplay {
  Display* display = nullptr;
};

CXCoverWindow::CXCoverWindow(const SXRect& area, unsigned long rgb) : m_display(new SDisplay) {
  Display* display = m_display->display = XOpenDisplay(nullptr);
  // With no display, m_window stays 0, so Shown reports false and the destructor only frees the
  // holder.
  if (!display) return;
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  attributes.background_pixel = rgb;  // a 24-bit true-colour screen
  m_window = XCreateWindow(display, DefaultRootWindow(display), area.x, area.y, static_cast<unsigned>(area.width),
                           static_cast<unsigned>(area.height), 0, CopyFromParent, InputOutput, CopyFromParent,
                           CWOverrideRedirect | CWBackPixel, &attributes);
  XMapRaised(display, m_window);
  // XSync makes the server create and map the window before the constructor returns.
  XSync(display, False);
}

CXCoverWindow::~CXCoverWindow() {
  if (Display* display = m_display->display) {
    if (m_window) XDestroyWindow(display, m_window);
    XCloseDisplay(display);
  }
  delete m_display;
}
