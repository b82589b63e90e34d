#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Index of the first channel of each channel number, found in constant time
// (the demultiplexer looks one up for every item): a table over the span of
// numbers in use, at most 64 Ki entries.
class CChannelNumberIndex {
 public:
  void Clear() {
    m_first = 0;
    m_index.clear();
  }
  // Keeps the first index given for a number.
  void Add(int16_t number, size_t index) {
    if (m_index.empty()) m_first = number;
    if (number < m_first) {
      m_index.insert(m_index.begin(), static_cast<size_t>(m_first - number), -1);
      m_first = number;
    }
    const size_t at = static_cast<size_t>(number - m_first);
    if (at >= m_index.size()) m_index.resize(at + 1, -1);
    if (m_index[at] < 0) m_index[at] = static_cast<int32_t>(index);
  }
  // The index, or -1 when no channel has the number.
  int Find(int16_t number) const {
    const uint32_t at = static_cast<uint32_t>(int32_t{number} - m_first);  // below the first wraps past the end
    return at < m_index.size() ? m_index[at] : -1;
  }

 private:
  int32_t m_first = 0;
  std::vector<int32_t> m_index;  // -1 where no channel has the number
};
