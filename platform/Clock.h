#pragma once

#include <atomic>
#include <cstdint>

// Local calendar time as the program shows it.
struct SLocalTime {
  int year = 1970;   // e.g. 2026
  int month = 1;     // 1..12
  int day = 1;       // 1..31
  int weekday = 4;   // 0 = Sunday
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;
};

// Time source of the program. Tests replace it with a manual clock.
class IClock {
 public:
  virtual ~IClock() = default;
  // Monotonic milliseconds since an arbitrary start.
  virtual uint64_t NowMs() = 0;
  virtual SLocalTime LocalNow() = 0;
};

class CSystemClock : public IClock {
 public:
  uint64_t NowMs() override;
  SLocalTime LocalNow() override;
};

// A clock that moves only when told to. Its time may be read on other
// threads (a run's worker) while the test's thread moves it.
class CManualClock : public IClock {
 public:
  uint64_t NowMs() override { return m_ms.load(); }
  SLocalTime LocalNow() override { return m_local; }
  void Advance(uint64_t ms) { m_ms += ms; }
  void SetLocal(const SLocalTime& t) { m_local = t; }

 private:
  std::atomic<uint64_t> m_ms{0};
  SLocalTime m_local;
};

// The program's clock (the system clock unless replaced).
IClock& GetClock();

// Replaces the program's clock for the lifetime of the object.
class CScopedClock {
 public:
  explicit CScopedClock(IClock& clock);
  ~CScopedClock();
  CScopedClock(const CScopedClock&) = delete;
  CScopedClock& operator=(const CScopedClock&) = delete;

 private:
  IClock* m_previous;
};
