#include "tests/gui/support/GuiPump.h"

#include <chrono>

#include <wx/app.h>
#include <wx/utils.h>

#include "platform/window/EventLoop.h"

bool PumpUntil(IEventLoop& loop, const std::function<bool()>& done, int seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    loop.PumpOnce();
    wxTheApp->Yield(true);  // also runs the toolkit's timers
    wxTheApp->ProcessIdle();
    wxMilliSleep(2);
  }
  return true;
}
