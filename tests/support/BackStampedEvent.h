#pragma once

// A recording whose digital channel has one event stamped back in time,
// behind events read long before it: a writer engine has written those by
// the time it comes, and cannot place it.

#include <cstdint>

#include "tests/support/MapFileBuilder.h"

namespace backstamped {

inline constexpr uint16_t kContinuous = 10001;   // "A1", 44 kHz, blocks of 220 samples
inline constexpr uint16_t kDigital = 11001;      // "D1", 44 kHz
inline constexpr uint32_t kBlocks = 400;         // two seconds
inline constexpr uint32_t kEvents = 88;          // one every 1000 samples from 923 on
inline constexpr uint32_t kDamaged = 79;         // the event read at 1.8 s ...
inline constexpr uint32_t kDamagedStamp = 8500;  // ... stamped 0.19 s, between two events of its channel

// Header times 0 to 2 s; each block an item of A1 whose samples hold its
// index; D1's events in channel records between the blocks, values
// alternating 1 and 0.
mapbuild::CMapFileBuilder Recording();

}  // namespace backstamped
