/*
 * Supplies the system clock and a process-wide atomic pointer to the current clock. GetClock reads
 * that pointer; CScopedClock swaps in another clock and puts the previous one back when it is
 * destroyed, so nested scopes must end in reverse order.
 */
#include "platform/Clock.h"

#include <atomic>
#include <chrono>
#include <ctime>

namespace {
CSystemClock g_systemClock;
std::atomic<IClock*> g_clock{&g_systemClock};
}  // namespace

uint64_t CSystemClock::NowMs() {
  using namespace std::chrono;
  return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

SLocalTime CSystemClock::LocalNow() {
  using namespace std::chrono;
  auto now = system_clock::now();
  std::time_t t = system_clock::to_time_t(now);
  std::tm tm{};
  localtime_r(&t, &tm);
  SLocalTime out;
  out.year = tm.tm_year + 1900;
  out.month = tm.tm_mon + 1;
  out.day = tm.tm_mday;
  out.weekday = tm.tm_wday;
  out.hour = tm.tm_hour;
  out.minute = tm.tm_min;
  out.second = tm.tm_sec;
  // The milliseconds come from the same instant the calendar fields were built from, so for
  // example 1700000000123 ms since the epoch gives 123.
  out.millisecond = static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
  return out;
}

IClock& GetClock() { return *g_clock.load(); }

CScopedClock::CScopedClock(IClock& clock) : m_previous(g_clock.exchange(&clock)) {}

CScopedClock::~CScopedClock() { g_clock.store(m_previous); }
