#include "display/AdapterWindowContainer.h"

// Delegates to a list of at most 512 window pointers. Removal closes the gap, so later windows'
// indices each drop by one.
int CAdapterWindowContainer::RemoveWindowAt(int index) { return m_windows.RemoveAt(index); }

int CAdapterWindowContainer::RemoveWindow(CWindowAdapterContainer* window) {
  const int index = m_windows.IndexOf(window);
  return index < 0 ? kAbsent : RemoveWindowAt(index);
}

CWindowAdapterContainer* CAdapterWindowContainer::GetWindowAt(int index) const { return m_windows.GetAt(index); }

int CAdapterWindowContainer::AddWindow(CWindowAdapterContainer* window) { return m_windows.Add(window); }
