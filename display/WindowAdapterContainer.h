#pragma once

#include <array>
#include <cstdint>

#include "display/AdapterHost.h"
#include "ui/Rect.h"

class CAdapter;

// The window's side: the adapters a window shows (not owned), each with its
// cell, in the order added, and the adapter that has the mouse. Removing an
// adapter also removes the window from the adapter's list of windows, and
// forgets the adapter as the one with the mouse.
class CWindowAdapterContainer {
 public:
  static constexpr int kMaxAdapters = 512;
  static constexpr int kOutOfRange = 57;
  static constexpr int kAbsent = 64;

  explicit CWindowAdapterContainer(IAdapterHost* host = nullptr);
  virtual ~CWindowAdapterContainer();
  CWindowAdapterContainer(const CWindowAdapterContainer&) = delete;
  CWindowAdapterContainer& operator=(const CWindowAdapterContainer&) = delete;

  // RemoveAt of the last entry until none is left.
  virtual void RemoveAll();
  // 57 when out of range; 0.
  virtual int RemoveAt(int index);
  // 64 when absent; 0.
  virtual int Remove(CAdapter* adapter);
  // Null when out of range.
  virtual CAdapter* GetAt(int index) const;
  // -2 for null, 57 when full; stored with an empty cell; 0.
  virtual int Add(CAdapter* adapter);
  virtual int Reserved5() { return 0; }
  virtual void Reserved6() {}
  // Repaints a part of the window (with erase).
  virtual void InvalidateHostRect(const SRect& rect);

  int GetCount() const { return m_count; }
  // The cell of entry index (an empty one when out of range).
  SRect GetRectAt(int index) const;
  void SetRectAt(int index, const SRect& cell);
  // The index of the adapter, or -1.
  int IndexOf(const CAdapter* adapter) const;

  IAdapterHost* GetHost() const { return m_host; }
  void SetHost(IAdapterHost* host) { m_host = host; }

  // Non-null: the window takes the mouse capture when no window holds it;
  // null: the window releases the capture it holds. Nothing more when the
  // window is gone.
  void SetCapturedAdapter(CAdapter* adapter);
  CAdapter* GetCapturedAdapter() const { return m_captured; }
  // The window lost the mouse capture (another window took it): the
  // adapter with the mouse cancels its drag and is forgotten.
  void OnCaptureLost();
  // The first adapter whose cell contains the point, or null.
  CAdapter* HitTest(SPoint point) const;
  // The adapter with the mouse, else the one under the point.
  CAdapter* GetTarget(SPoint point) const;

  // The window's mouse routing. Button down and move: the target's handler;
  // nonzero makes it the adapter with the mouse, zero forgets it. Button
  // up: nonzero from the target forgets it and releases the capture
  // (the window then takes it as a drop); without a target a capture held
  // by the window is released. Set cursor: the target's answer. Each
  // returns the target's result (0 without a target).
  int RouteLButtonDown(unsigned flags, SPoint point);
  int RouteMouseMove(unsigned flags, SPoint point);
  int RouteLButtonUp(unsigned flags, SPoint point);
  int RouteSetCursor(unsigned flags, SPoint point);

 private:
  struct SEntry {
    CAdapter* adapter = nullptr;
    SRect cell;
  };
  // Down and move share the rule: a taking target gets the mouse.
  int RouteCapturing(SPoint point, int (CAdapter::*handler)(IAdapterHost*, unsigned, SPoint), unsigned flags);

  std::array<SEntry, kMaxAdapters> m_entries{};
  int m_count = 0;
  CAdapter* m_captured = nullptr;
  IAdapterHost* m_host;
};
