#pragma once

// Builds stream records for tests: a zero-filled record of a given size in
// 16-bit words with its header set, and field setters by byte offset.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/LeBytes.h"

class CStreamRecord {
 public:
  // kind and source id at 2 and 3; the size word says `words`. The buffer
  // holds at least 16 bytes so that header fields of short records exist.
  CStreamRecord(char kind, uint16_t words, uint8_t sourceId = 0)
      : m_bytes(words * 2u < 16u ? 16u : words * 2u, 0) {
    le::PutU16(m_bytes.data(), 0, words);
    le::PutU8(m_bytes.data(), 2, static_cast<uint8_t>(kind));
    le::PutU8(m_bytes.data(), 3, sourceId);
  }

  static CStreamRecord Command(int16_t type, uint16_t words, uint8_t sourceId = 0) {
    return CStreamRecord('M', words, sourceId).I16(4, type);
  }
  static CStreamRecord Status(int16_t type, uint16_t words, uint8_t sourceId = 0) {
    return CStreamRecord('S', words, sourceId).I16(4, type);
  }
  // Generic message: command type 7 or status type 2 with its message code.
  static CStreamRecord CommandMessage(int16_t code, uint16_t words, uint8_t sourceId = 0) {
    return Command(7, words, sourceId).I16(6, code);
  }
  static CStreamRecord StatusMessage(int16_t code, uint16_t words, uint8_t sourceId = 0) {
    return Status(2, words, sourceId).I16(6, code);
  }

  CStreamRecord& I16(size_t offset, int16_t v) { Grow(offset + 2); le::PutI16(m_bytes.data(), offset, v); return *this; }
  CStreamRecord& U16(size_t offset, uint16_t v) { Grow(offset + 2); le::PutU16(m_bytes.data(), offset, v); return *this; }
  CStreamRecord& I32(size_t offset, int32_t v) { Grow(offset + 4); le::PutI32(m_bytes.data(), offset, v); return *this; }
  CStreamRecord& U32(size_t offset, uint32_t v) { Grow(offset + 4); le::PutU32(m_bytes.data(), offset, v); return *this; }
  CStreamRecord& F32(size_t offset, float v) { Grow(offset + 4); le::PutF32(m_bytes.data(), offset, v); return *this; }
  CStreamRecord& I8(size_t offset, int8_t v) { Grow(offset + 1); le::PutI8(m_bytes.data(), offset, v); return *this; }
  CStreamRecord& Text(size_t offset, const std::string& text) {
    Grow(offset + text.size());
    std::memcpy(m_bytes.data() + offset, text.data(), text.size());
    return *this;
  }

  // Changes the size word only; fields already set stay in the buffer.
  CStreamRecord& Words(uint16_t words) { return U16(0, words); }
  uint16_t Words() const { return le::GetU16(m_bytes.data(), 0); }

  const void* Data() const { return m_bytes.data(); }

  // The record's own bytes (at least its 4-byte header) followed by `extra`
  // bytes of `fill`, which a renderer must never look at.
  std::vector<uint8_t> BytesFollowedBy(uint8_t fill, size_t extra = 300) const {
    size_t n = Words() * 2u < 4u ? 4u : Words() * 2u;
    std::vector<uint8_t> bytes(m_bytes.begin(), m_bytes.begin() + static_cast<std::ptrdiff_t>(std::min(n, m_bytes.size())));
    bytes.resize(n, 0);
    bytes.resize(n + extra, fill);
    return bytes;
  }

 private:
  // Fields may be set beyond the size word (records shorter than their layout).
  void Grow(size_t n) { if (m_bytes.size() < n) m_bytes.resize(n, 0); }

  std::vector<uint8_t> m_bytes;
};
