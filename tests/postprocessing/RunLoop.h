#pragma once

// The dialog's timer without a display while its run's worker goes on in
// real time: the loop's clock moves stepMs at a time, the test's thread
// pausing a moment between steps.

#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>

#include "platform/window/HeadlessEventLoop.h"

namespace runloop {

// Runs the loop until done() holds; false when seconds of real time pass first.
inline bool RunUntil(CHeadlessEventLoop& loop, const std::function<bool()>& done, int seconds = 60,
                     uint64_t stepMs = 10) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    loop.RunFor(stepMs);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

// Runs the loop for about ms of real time, its clock moving with it.
inline void RunForReal(CHeadlessEventLoop& loop, int ms, uint64_t stepMs = 10) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    loop.RunFor(stepMs);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace runloop
