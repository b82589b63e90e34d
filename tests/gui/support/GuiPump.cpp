#include "tests/gui/support/GuiPump.h"

#include <chrono>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/utils.h>

#include "platform/window/EventLoop.h"

namespace {

// One round of the toolkit's ready sources (timers, input, drawing). Yield
// would go on while anything is due: a post-processing run whose ticks
// overrun the timer's period keeps its timer due, and would run to its end
// inside one Yield before the caller looks again.
void PumpToolkit() {
  wxEventLoopGuarantor ensureLoop;
  wxEventLoopBase* active = wxEventLoopBase::GetActive();
  if (active->Pending()) active->DispatchTimeout(0);
  wxTheApp->ProcessPendingEvents();
}

}  // namespace

bool PumpUntil(IEventLoop& loop, const std::function<bool()>& done, int seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    loop.PumpOnce();
    PumpToolkit();
    wxTheApp->ProcessIdle();
    wxMilliSleep(2);
  }
  return true;
}
