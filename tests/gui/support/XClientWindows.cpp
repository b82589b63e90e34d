/*
 * Queries the X server directly for tests: it finds a process's window by PID and title, reads its
 * framed position and client area, checks its position hints, and asks it to close as a window
 * manager would. One display connection, opened in the constructor and closed in the destructor,
 * serves every call.
 */
#include "tests/gui/support/XClientWindows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <thread>
#include <vector>

struct CXClientWindows::SDisplay {
  Display* display = nullptr;
};

namespace {

// The 32-bit values of a window's property (empty when it has none).
std::vector<long> CardinalProperty(Display* display, Window window, const char* name) {
  // Up to 16 32-bit values are requested as CARDINAL, and Xlib hands format-32 data back as longs,
  // hence the vector of long.
  std::vector<long> values;
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 16, False, XA_CARDINAL, &type,
                         &format, &count, &after, &data) == Success &&
      data) {
    if (format == 32) values.assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + count);
    XFree(data);
  }
  return values;
}

bool IsWindowViewable(Display* display, Window window) {
  XWindowAttributes attributes;
  return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
}

Window FindWindow(Display* display, Window parent, int pid, const std::string& title) {
  Window root = 0, up = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  // The search is depth first: a child matches when its _NET_WM_PID equals pid, its name equals
  // title and it is viewable, and a child's own children are searched before its next sibling.
  if (!XQueryTree(display, parent, &root, &up, &children, &count)) return 0;
  Window found = 0;
  for (unsigned int i = 0; i < count && !found; ++i) {
    const std::vector<long> owner = CardinalProperty(display, children[i], "_NET_WM_PID");
    char* name = nullptr;
    if (!owner.empty() && owner[0] == pid && XFetchName(display, children[i], &name) && name) {
      if (title == name && IsWindowViewable(display, children[i])) found = children[i];
    }
    if (name) XFree(name);
    if (!found) found = FindWindow(display, children[i], pid, title);
  }
  if (children) XFree(children);
  return found;
}

}  // namespace

CXClientWindows::CXClientWindows() : m_display(new SDisplay) { m_display->display = XOpenDisplay(nullptr); }

CXClientWindows::~CXClientWindows() {
  if (m_display->display) XCloseDisplay(m_display->display);
  delete m_display;
}

// Polls every 50 ms until the window appears or the seconds pass, and returns nothing at once when
// the display failed to open.
std::optional<unsigned long> CXClientWindows::WaitForWindow(int pid, const std::string& title, int seconds) {
  Display* display = m_display->display;
  if (!display) return std::nullopt;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  for (;;) {
    if (Window window = FindWindow(display, DefaultRootWindow(display), pid, title)) return window;
    if (std::chrono::steady_clock::now() >= end) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

SXPoint CXClientWindows::FramePosition(unsigned long window) {
  Display* display = m_display->display;
  int x = 0, y = 0;
  Window child = 0;
  // The client's origin in root coordinates is shifted out by the frame's left and top extents; a
  // client at (105, 130) with extents 5, 5, 30, 5 gives (100, 100).
  XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
  // left, right, top, bottom of the manager's frame around the window
  const std::vector<long> extents = CardinalProperty(display, window, "_NET_FRAME_EXTENTS");
  if (extents.size() == 4) {
    x -= static_cast<int>(extents[0]);
    y -= static_cast<int>(extents[2]);
  }
  return {x, y};
}

SXRect CXClientWindows::ClientArea(unsigned long window) {
  Display* display = m_display->display;
  XWindowAttributes attributes;
  // The position comes from translating the origin to the root and the size from the window's
  // attributes; a failed attribute query gives an empty rectangle.
  if (!XGetWindowAttributes(display, window, &attributes)) return {};
  int x = 0, y = 0;
  Window child = 0;
  XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
  return {x, y, attributes.width, attributes.height};
}

bool CXClientWindows::AsksForItsPlace(unsigned long window) {
  XSizeHints hints{};
  long supplied = 0;
  if (!XGetWMNormalHints(m_display->display, window, &hints, &supplied)) return false;
  // This is true when the hints set either the user-given or the program-given position flag.
  return (hints.flags & (USPosition | PPosition)) != 0;
}

void CXClientWindows::RequestClose(unsigned long window) {
  Display* display = m_display->display;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  // This is the same WM_DELETE_WINDOW message a window manager's close button sends, so the
  // program handles it as a user's close.
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
  // Flushing sends the event now instead of leaving it in Xlib's output buffer.
  XFlush(display);
}
