#pragma once

#include "display/BoundedList.h"

class CWindowAdapterContainer;

// The adapter's side of the link to its windows: the windows that show it
// (not owned). The window container keeps both sides in step.
class CAdapterWindowContainer {
 public:
  static constexpr int kMaxWindows = 512;
  static constexpr int kOutOfRange = 57;
  static constexpr int kAbsent = -1;

  CAdapterWindowContainer() = default;
  virtual ~CAdapterWindowContainer() = default;
  CAdapterWindowContainer(const CAdapterWindowContainer&) = delete;
  CAdapterWindowContainer& operator=(const CAdapterWindowContainer&) = delete;

  // 57 when out of range.
  virtual int RemoveWindowAt(int index);
  // -1 when absent.
  virtual int RemoveWindow(CWindowAdapterContainer* window);
  virtual CWindowAdapterContainer* GetWindowAt(int index) const;
  // -2 for null, 57 when full.
  virtual int AddWindow(CWindowAdapterContainer* window);

  int GetWindowCount() const { return m_windows.Count(); }

 private:
  TBoundedList<CWindowAdapterContainer, kMaxWindows> m_windows;
};
