#pragma once

#include <cmath>
#include <cstdint>

#include "engine/OutputSlot.h"

// Small helpers shared by the window writers of the FIFO classes.

// A block this far before the window start, or less, is stale; one further
// back belongs after a wrap-around of the 32-bit clock and stays queued.
constexpr uint32_t kStaleSpan = 80000000u;

inline bool IsStale(uint32_t timeStamp, uint32_t from) {
  return timeStamp < from && from - timeStamp <= kStaleSpan;
}

// Truncates toward zero; 0 for a value that is not finite or outside u32.
inline uint32_t TruncateToU32(double value) {
  if (!(value >= 0.0 && value < 4294967296.0)) return 0;
  return static_cast<uint32_t>(value);
}

// Truncates toward zero and keeps the low 32 bits; 0 for a value that is not
// finite or too large for 64 bits.
inline uint32_t TruncateToLow32(double value) {
  if (!(std::fabs(value) < 9223372036854775808.0)) return 0;
  return static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(value)));
}

// Truncates toward zero; 0 for a value that is not finite or outside i32.
inline int32_t TruncateToI32(double value) {
  if (!(value > -2147483649.0 && value < 2147483648.0)) return 0;
  return static_cast<int32_t>(value);
}

// Low 32 bits of an address, as the dumps print it.
inline uint32_t LowAddressBits(const void* address) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(address));
}

enum class EFirstSlot { eNone, eServed, eNoFile };

// The first enabled slot of the array: none at all, one with a file, or one
// without a file handler.
inline EFirstSlot FirstEnabledSlot(const SOutputSlot* slots, uint32_t slotCount) {
  for (uint32_t i = 0; slots && i < slotCount; ++i) {
    if (!slots[i].m_bEnabled) continue;
    return slots[i].m_pFileHandler ? EFirstSlot::eServed : EFirstSlot::eNoFile;
  }
  return EFirstSlot::eNone;
}
