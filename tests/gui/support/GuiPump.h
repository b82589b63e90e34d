#pragma once

#include <chrono>

#include <wx/app.h>

#include "platform/window/EventLoop.h"

// Runs the program's loop and the toolkit's events until done() holds;
// false when it did not within the given seconds.
template <typename Done>
bool PumpUntil(IEventLoop& loop, Done done, int seconds = 10) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    loop.PumpOnce();
    wxTheApp->ProcessPendingEvents();
    wxTheApp->ProcessIdle();
  }
  return true;
}
