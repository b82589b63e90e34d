#pragma once

// Words of one channel item as the demultiplexer hands them to a channel.

#include <cstdint>
#include <vector>

#include "recording/RecordView.h"

class CItem {
 public:
  // Analog: samples, then the u32 time stamp.
  static CItem Analog(const std::vector<int16_t>& samples, uint32_t t) {
    CItem item;
    for (int16_t s : samples) item.Word(uint16_t(s));
    item.Word(uint16_t(t & 0xFFFF));
    item.Word(uint16_t(t >> 16));
    return item;
  }
  // Digital: u32 time stamp, then the value.
  static CItem Digital(uint32_t t, uint16_t value) {
    CItem item;
    item.Word(uint16_t(t & 0xFFFF));
    item.Word(uint16_t(t >> 16));
    item.Word(value);
    return item;
  }
  SMapWords Words() const { return {m_bytes.data(), uint32_t(m_bytes.size() / 2)}; }
  int Length() const { return int(m_bytes.size() / 2); }

 private:
  void Word(uint16_t w) {
    m_bytes.push_back(uint8_t(w & 0xFF));
    m_bytes.push_back(uint8_t(w >> 8));
  }
  std::vector<uint8_t> m_bytes;
};
