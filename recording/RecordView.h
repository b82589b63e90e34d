#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/BoundedView.h"
#include "platform/LeBytes.h"

// A read-only view of bytes of a map file: a whole record, or for a damaged
// record the bytes that can safely be looked at. Every accessor is bounded by
// the view: a field that does not lie wholly inside it reads as 0 (or "").
struct SRecordView : le::SBoundedView {
  int64_t offset = -1;  // file offset of data[0]

  // The common record head.
  uint16_t LengthField() const { return U16(0); }
  char Type() const { return static_cast<char>(U8(2)); }
  uint8_t SubByte() const { return U8(3); }
};

// A run of 16-bit little-endian words inside a record (no alignment assumed).
struct SMapWords {
  const uint8_t* bytes = nullptr;
  uint32_t count = 0;

  uint16_t U16(uint32_t i) const { return i < count ? le::GetU16(bytes, 2 * size_t(i)) : 0; }
  int16_t I16(uint32_t i) const { return static_cast<int16_t>(U16(i)); }
  // Two words from word i, the low word first.
  uint32_t U32(uint32_t i) const { return i + 1 < count ? le::GetU32(bytes, 2 * size_t(i)) : 0; }
  int32_t I32(uint32_t i) const { return static_cast<int32_t>(U32(i)); }
  SMapWords Sub(uint32_t first, uint32_t n) const {
    if (first > count) return {};
    if (n > count - first) n = count - first;
    return {bytes + 2 * size_t(first), n};
  }
};
