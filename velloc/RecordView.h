#pragma once

// Bounded reading of a stream record's fields: a field that lies beyond the
// record's size reads as 0 and marks the view short, so that a renderer can
// refuse a record shorter than the layout it reads.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/BoundedView.h"
#include "velloc/RecordFields.h"

namespace velloc {

class CRecordView {
 public:
  explicit CRecordView(const void* record)
      : m_bytes{static_cast<const uint8_t*>(record), static_cast<uint32_t>(SizeWords(record)) * 2u} {}

  size_t SizeBytes() const { return m_bytes.length; }
  char Kind() const { return KindLetter(m_bytes.data); }
  uint8_t Source() const { return SourceId(m_bytes.data); }
  // True when bytes [offset, offset + width) lie inside the record.
  bool Has(size_t offset, size_t width) const { return m_bytes.Has(offset, width); }
  // Marks the view short unless the record holds at least `bytes` bytes.
  bool Require(size_t bytes) {
    if (bytes > m_bytes.length) m_short = true;
    return !m_short;
  }
  bool Short() const { return m_short; }

  int8_t I8(size_t o) { return Mark(o, 1).I8(o); }
  int16_t I16(size_t o) { return Mark(o, 2).I16(o); }
  uint16_t U16(size_t o) { return Mark(o, 2).U16(o); }
  int32_t I32(size_t o) { return Mark(o, 4).I32(o); }
  uint32_t U32(size_t o) { return Mark(o, 4).U32(o); }
  float F32(size_t o) { return Mark(o, 4).F32(o); }

  // Text from offset up to its first zero byte or the end of the record.
  std::string Text(size_t offset) const { return m_bytes.Text(offset); }

 private:
  // Marks the view short when the field lies beyond the record.
  const le::SBoundedView& Mark(size_t offset, size_t width) {
    if (!m_bytes.Has(offset, width)) m_short = true;
    return m_bytes;
  }

  le::SBoundedView m_bytes;
  bool m_short = false;
};

}  // namespace velloc
