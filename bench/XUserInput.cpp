#include "bench/XUserInput.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <dlfcn.h>

#include <algorithm>

#include "bench/CpuTime.h"

namespace {

constexpr double kPingPeriod = 0.250;  // seconds: a ping wakes the window thread

}  // namespace

// libXtst's calls (its headers need not be installed: the library is loaded).
using FakeMotion = int (*)(Display*, int, int, int, unsigned long);
using FakeButton = int (*)(Display*, unsigned int, int, unsigned long);
using FakeKey = int (*)(Display*, unsigned int, int, unsigned long);

struct CXUserInput::SDisplay {
  Display* display = nullptr;
  void* xtest = nullptr;
  FakeMotion motion = nullptr;
  FakeButton button = nullptr;
  FakeKey key = nullptr;
  Atom protocols = 0, ping = 0;
  long sent = 0;  // the last ping's number; answered when it comes back
  bool answered = true;
  double sentAt = 0, longest = 0;
};

CXUserInput::CXUserInput() : m_display(new SDisplay) {
  SDisplay& d = *m_display;
  d.display = XOpenDisplay(nullptr);
  d.xtest = dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
  if (d.xtest) {
    d.motion = reinterpret_cast<FakeMotion>(dlsym(d.xtest, "XTestFakeMotionEvent"));
    d.button = reinterpret_cast<FakeButton>(dlsym(d.xtest, "XTestFakeButtonEvent"));
    d.key = reinterpret_cast<FakeKey>(dlsym(d.xtest, "XTestFakeKeyEvent"));
  }
  if (!d.display) return;
  d.protocols = XInternAtom(d.display, "WM_PROTOCOLS", False);
  d.ping = XInternAtom(d.display, "_NET_WM_PING", False);
  // The answers go to the root window, to whoever watches its children.
  XSelectInput(d.display, DefaultRootWindow(d.display), SubstructureNotifyMask);
}

CXUserInput::~CXUserInput() {
  if (m_display->display) XCloseDisplay(m_display->display);
  if (m_display->xtest) dlclose(m_display->xtest);
  delete m_display;
}

bool CXUserInput::CanClick() const { return m_display->display && m_display->motion && m_display->button; }

void CXUserInput::Click(int x, int y) {
  SDisplay& d = *m_display;
  if (!CanClick()) return;
  d.motion(d.display, -1, x, y, 0);
  d.button(d.display, 1, True, 0);
  d.button(d.display, 1, False, 0);
  XFlush(d.display);
}

void CXUserInput::Key(unsigned long keysym, bool shift) {
  SDisplay& d = *m_display;
  if (!d.display || !d.key) return;
  const unsigned shiftCode = XKeysymToKeycode(d.display, XK_Shift_L);
  const unsigned code = XKeysymToKeycode(d.display, keysym);
  if (shift) d.key(d.display, shiftCode, True, 0);
  d.key(d.display, code, True, 0);
  d.key(d.display, code, False, 0);
  if (shift) d.key(d.display, shiftCode, False, 0);
  XFlush(d.display);
}

double CXUserInput::Ping(unsigned long window) {
  SDisplay& d = *m_display;
  if (!d.display) return 0;
  const double now = bench::WallSeconds();
  while (XPending(d.display)) {
    XEvent event;
    XNextEvent(d.display, &event);
    if (event.type == ClientMessage && event.xclient.message_type == d.protocols &&
        static_cast<Atom>(event.xclient.data.l[0]) == d.ping && event.xclient.data.l[1] == d.sent && !d.answered) {
      d.answered = true;
      d.longest = std::max(d.longest, now - d.sentAt);
    }
  }
  if (!d.answered) {
    d.longest = std::max(d.longest, now - d.sentAt);
    return now - d.sentAt;
  }
  if (now - d.sentAt < kPingPeriod) return 0;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = d.protocols;
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(d.ping);
  event.xclient.data.l[1] = ++d.sent;
  event.xclient.data.l[2] = static_cast<long>(window);
  XSendEvent(d.display, window, False, NoEventMask, &event);
  XFlush(d.display);
  d.answered = false;
  d.sentAt = now;
  return 0;
}

double CXUserInput::LongestWait() {
  const double longest = m_display->longest;
  m_display->longest = 0;
  m_display->answered = true;
  return longest;
}
