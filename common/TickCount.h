#pragma once

#include <cstdint>

#include "platform/Clock.h"

// Milliseconds of the program's monotonic clock as a wrapping 32-bit count,
// the engine's "tick count".
inline uint32_t GetTickCount32() { return static_cast<uint32_t>(GetClock().NowMs()); }
