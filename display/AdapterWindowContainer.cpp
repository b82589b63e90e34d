#include "display/AdapterWindowContainer.h"

#include <algorithm>

void CAdapterWindowContainer::RemoveAllWindows() {
  while (m_count > 0) RemoveWindowAt(m_count - 1);
}

int CAdapterWindowContainer::RemoveWindowAt(int index) {
  if (index < 0 || index >= m_count) return kOutOfRange;
  std::copy(m_windows.begin() + index + 1, m_windows.begin() + m_count, m_windows.begin() + index);
  m_windows[static_cast<size_t>(--m_count)] = nullptr;
  return 0;
}

int CAdapterWindowContainer::RemoveWindow(CWindowAdapterContainer* window) {
  for (int i = 0; i < m_count; ++i) {
    if (m_windows[static_cast<size_t>(i)] == window) return RemoveWindowAt(i);
  }
  return kAbsent;
}

CWindowAdapterContainer* CAdapterWindowContainer::GetWindowAt(int index) const {
  return index >= 0 && index < m_count ? m_windows[static_cast<size_t>(index)] : nullptr;
}

int CAdapterWindowContainer::AddWindow(CWindowAdapterContainer* window) {
  if (!window) return -2;
  if (m_count >= kMaxWindows) return kOutOfRange;
  m_windows[static_cast<size_t>(m_count++)] = window;
  return 0;
}
