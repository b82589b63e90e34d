#pragma once

// A read-only view of a record's bytes, bounded by its length: a
// little-endian field that does not lie wholly inside the view reads as 0,
// text is cut at the end of the view.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/LeBytes.h"

namespace le {

struct SBoundedView {
  const uint8_t* data = nullptr;
  uint32_t length = 0;  // bytes readable at data

  // True when bytes [at, at + width) lie inside the view.
  bool Has(size_t at, size_t width) const { return data && at <= length && width <= length - at; }

  uint8_t U8(size_t at) const { return Has(at, 1) ? GetU8(data, at) : 0; }
  int8_t I8(size_t at) const { return static_cast<int8_t>(U8(at)); }
  uint16_t U16(size_t at) const { return Has(at, 2) ? GetU16(data, at) : 0; }
  int16_t I16(size_t at) const { return static_cast<int16_t>(U16(at)); }
  uint32_t U32(size_t at) const { return Has(at, 4) ? GetU32(data, at) : 0; }
  int32_t I32(size_t at) const { return static_cast<int32_t>(U32(at)); }
  uint64_t U64(size_t at) const { return Has(at, 8) ? GetU64(data, at) : 0; }
  float F32(size_t at) const { return Has(at, 4) ? GetF32(data, at) : 0.0f; }
  double F64(size_t at) const { return Has(at, 8) ? GetF64(data, at) : 0.0; }

  // NUL-terminated text starting at 'at', cut at the end of the view.
  std::string Text(size_t at) const {
    if (!data || at >= length) return std::string();
    return GetText(data, at, length - at);
  }
};

}  // namespace le
