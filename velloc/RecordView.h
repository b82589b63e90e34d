#pragma once

// Bounded reading of a stream record's fields: a field that lies beyond the
// record's size reads as 0 and marks the view short, so that a renderer can
// refuse a record shorter than the layout it reads.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/LeBytes.h"
#include "velloc/RecordFields.h"

namespace velloc {

class CRecordView {
 public:
  explicit CRecordView(const void* record)
      : m_record(record), m_sizeBytes(static_cast<size_t>(SizeWords(record)) * 2) {}

  size_t SizeBytes() const { return m_sizeBytes; }
  char Kind() const { return KindLetter(m_record); }
  uint8_t Source() const { return SourceId(m_record); }
  // True when bytes [offset, offset + width) lie inside the record.
  bool Has(size_t offset, size_t width) const { return offset + width <= m_sizeBytes; }
  // Marks the view short unless the record holds at least `bytes` bytes.
  bool Require(size_t bytes) {
    if (bytes > m_sizeBytes) m_short = true;
    return !m_short;
  }
  bool Short() const { return m_short; }

  int8_t I8(size_t o) { return Inside(o, 1) ? le::GetI8(m_record, o) : 0; }
  int16_t I16(size_t o) { return Inside(o, 2) ? le::GetI16(m_record, o) : 0; }
  uint16_t U16(size_t o) { return Inside(o, 2) ? le::GetU16(m_record, o) : 0; }
  int32_t I32(size_t o) { return Inside(o, 4) ? le::GetI32(m_record, o) : 0; }
  uint32_t U32(size_t o) { return Inside(o, 4) ? le::GetU32(m_record, o) : 0; }
  float F32(size_t o) { return Inside(o, 4) ? le::GetF32(m_record, o) : 0.0f; }

  // Text from offset up to its first zero byte or the end of the record.
  std::string Text(size_t offset) const {
    std::string text;
    const char* bytes = static_cast<const char*>(m_record);
    for (size_t i = offset; i < m_sizeBytes && bytes[i] != '\0'; ++i) text += bytes[i];
    return text;
  }

 private:
  bool Inside(size_t offset, size_t width) {
    if (Has(offset, width)) return true;
    m_short = true;
    return false;
  }

  const void* m_record;
  size_t m_sizeBytes;
  bool m_short = false;
};

}  // namespace velloc
