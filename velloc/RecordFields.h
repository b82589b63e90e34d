#pragma once

// Header fields of a stream record: u16 size in 16-bit words at 0, kind
// letter at 2, source id at 3 and, for commands and statuses, the i16
// sub-type at 4. Records are little-endian and packed.

#include <cstddef>
#include <cstdint>

#include "platform/BoundedView.h"
#include "platform/LeBytes.h"

namespace velloc {

inline uint16_t SizeWords(const void* record) { return le::GetU16(record, 0); }
inline char KindLetter(const void* record) { return static_cast<char>(le::GetU8(record, 2)); }
inline uint8_t SourceId(const void* record) { return le::GetU8(record, 3); }
inline int16_t SubType(const void* record) { return le::GetI16(record, 4); }

// True when a field of width bytes at offset lies inside the record's size.
inline bool RecordCovers(const void* record, size_t offset, size_t width) {
  return le::SBoundedView{static_cast<const uint8_t*>(record), SizeWords(record) * 2u}.Has(offset, width);
}

}  // namespace velloc
