#pragma once

#include <algorithm>
#include <array>

// At most N pointers (not owned) in the order added.
template <class T, int N>
class TBoundedList {
 public:
  static constexpr int kOutOfRange = 57;

  // -2 for null, 57 when full; 0.
  int Add(T* item) {
    if (!item) return -2;
    if (m_count >= N) return kOutOfRange;
    m_items[static_cast<size_t>(m_count++)] = item;
    return 0;
  }
  // Closes the gap; 57 when out of range, else 0.
  int RemoveAt(int index) {
    if (index < 0 || index >= m_count) return kOutOfRange;
    std::copy(m_items.begin() + index + 1, m_items.begin() + m_count, m_items.begin() + index);
    m_items[static_cast<size_t>(--m_count)] = nullptr;
    return 0;
  }
  T* GetAt(int index) const { return index >= 0 && index < m_count ? m_items[static_cast<size_t>(index)] : nullptr; }
  int IndexOf(const T* item) const {
    for (int i = 0; i < m_count; ++i) {
      if (m_items[static_cast<size_t>(i)] == item) return i;
    }
    return -1;
  }
  int Count() const { return m_count; }

 private:
  std::array<T*, N> m_items{};
  int m_count = 0;
};
