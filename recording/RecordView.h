#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/LeBytes.h"

// A read-only view of bytes of a map file: a whole record, or for a damaged
// record the bytes that can safely be looked at. Every accessor is bounded by
// the view: a field that does not lie wholly inside it reads as 0 (or "").
struct SRecordView {
  const uint8_t* data = nullptr;
  uint32_t length = 0;  // bytes readable at data
  int64_t offset = -1;  // file offset of data[0]

  bool Has(size_t at, size_t width) const { return data && at <= length && width <= length - at; }

  uint8_t U8(size_t at) const { return Has(at, 1) ? le::GetU8(data, at) : 0; }
  uint16_t U16(size_t at) const { return Has(at, 2) ? le::GetU16(data, at) : 0; }
  int16_t I16(size_t at) const { return static_cast<int16_t>(U16(at)); }
  uint32_t U32(size_t at) const { return Has(at, 4) ? le::GetU32(data, at) : 0; }
  int32_t I32(size_t at) const { return static_cast<int32_t>(U32(at)); }
  uint64_t U64(size_t at) const { return Has(at, 8) ? le::GetU64(data, at) : 0; }
  float F32(size_t at) const { return Has(at, 4) ? le::GetF32(data, at) : 0.0f; }
  double F64(size_t at) const { return Has(at, 8) ? le::GetF64(data, at) : 0.0; }

  // NUL-terminated text starting at 'at', cut at the end of the view.
  std::string Text(size_t at) const {
    if (!data || at >= length) return std::string();
    return le::GetText(data, at, length - at);
  }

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
