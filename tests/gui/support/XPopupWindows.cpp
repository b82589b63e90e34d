/*
 * Queries the root window's children on a connection of its own and keeps, as rectangles, the
 * viewable override-redirect ones that reach onto the screen, in the stacking order XQueryTree
 * returns them.
 */
#include "tests/gui/support/XPopupWindows.h"

#include <X11/Xlib.h>

std::vector<SXRect> PopupWindowsOnScreen() {
  std::vector<SXRect> found;
  Display* display = XOpenDisplay(nullptr);
  if (!display) return found;
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
    for (unsigned int i = 0; i < count; ++i) {
      XWindowAttributes a;
      // A child whose attributes cannot be read is passed over.
      if (!XGetWindowAttributes(display, children[i], &a) || a.map_state != IsViewable || !a.override_redirect)
        continue;
      // The toolkit keeps small windows of its own off the screen.
      if (a.x + a.width > 0 && a.y + a.height > 0) found.push_back({a.x, a.y, a.width, a.height});
    }
    if (children) XFree(children);
  }
  XCloseDisplay(display);
  return found;
}
