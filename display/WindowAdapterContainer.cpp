/*
 * Keeps up to 512 adapters, packed in the order added, with their cells, and routes the window's
 * mouse to them. Adding or removing an entry keeps both sides linked through the adapter's
 * AddWindow and RemoveWindow. An adapter whose handler returns nonzero on button down or move
 * becomes the captured one and gets every event wherever the point is. It stays captured until
 * button up returns nonzero, it is removed, or the capture is lost. The host window's capture
 * follows it through SetCapturedAdapter.
 */
#include "display/WindowAdapterContainer.h"

#include <algorithm>

#include "display/Adapter.h"

CWindowAdapterContainer::CWindowAdapterContainer(IAdapterHost* host) : m_host(host) {}

CWindowAdapterContainer::~CWindowAdapterContainer() {
  // The adapters outlive no window's list: none keeps a link to this one.
  m_host = nullptr;
  // With the host cleared, the removals below neither release capture nor touch a window that is
  // being torn down.
  CWindowAdapterContainer::RemoveAll();
}

void CWindowAdapterContainer::RemoveAll() {
  while (m_count > 0) RemoveAt(m_count - 1);
}

int CWindowAdapterContainer::RemoveAt(int index) {
  if (index < 0 || index >= m_count) return kOutOfRange;
  CAdapter* adapter = m_entries[static_cast<size_t>(index)].adapter;
  // A removed adapter must not keep receiving the mouse.
  if (adapter == m_captured) SetCapturedAdapter(nullptr);
  // Later entries move down by one: removing index 0 of 3 moves entries 1 and 2 to slots 0 and 1,
  // and slot 2 is then cleared.
  std::copy(m_entries.begin() + index + 1, m_entries.begin() + m_count, m_entries.begin() + index);
  m_entries[static_cast<size_t>(--m_count)] = SEntry{};
  // The adapter is told only after the list is consistent again.
  if (adapter) adapter->RemoveWindow(this);
  return 0;
}

int CWindowAdapterContainer::Remove(CAdapter* adapter) {
  const int index = IndexOf(adapter);
  return index < 0 ? kAbsent : RemoveAt(index);
}

CAdapter* CWindowAdapterContainer::GetAt(int index) const {
  return index >= 0 && index < m_count ? m_entries[static_cast<size_t>(index)].adapter : nullptr;
}

int CWindowAdapterContainer::Add(CAdapter* adapter) {
  if (!adapter) return -2;
  if (m_count >= kMaxAdapters) return kOutOfRange;
  m_entries[static_cast<size_t>(m_count++)] = SEntry{adapter, SRect{}};
  adapter->AddWindow(this);
  return 0;
}

void CWindowAdapterContainer::InvalidateHostRect(const SRect& rect) {
  if (m_host && m_host->IsAlive()) m_host->InvalidateRect(rect, true);
}

SRect CWindowAdapterContainer::GetRectAt(int index) const {
  return index >= 0 && index < m_count ? m_entries[static_cast<size_t>(index)].cell : SRect{};
}

void CWindowAdapterContainer::SetRectAt(int index, const SRect& cell) {
  if (index >= 0 && index < m_count) m_entries[static_cast<size_t>(index)].cell = cell;
}

int CWindowAdapterContainer::IndexOf(const CAdapter* adapter) const {
  for (int i = 0; i < m_count; ++i) {
    if (m_entries[static_cast<size_t>(i)].adapter == adapter) return i;
  }
  return -1;
}

void CWindowAdapterContainer::SetCapturedAdapter(CAdapter* adapter) {
  m_captured = adapter;
  if (!m_host || !m_host->IsAlive()) return;
  if (adapter) {
    // Capture is taken only when no window holds it; m_captured is set either way.
    if (!m_host->AnyWindowHasCapture()) m_host->TakeCapture();
  } else if (m_host->HasCapture()) {
    m_host->ReleaseCapture();
  }
}

void CWindowAdapterContainer::OnCaptureLost() {
  CAdapter* adapter = m_captured;
  // Cleared before CancelDrag, so the adapter is forgotten whatever the cancel does.
  m_captured = nullptr;
  if (!adapter) return;
  adapter->CancelDrag();
  if (m_host && m_host->IsAlive()) m_host->InvalidateAll(true);
}

CAdapter* CWindowAdapterContainer::HitTest(SPoint point) const {
  for (int i = 0; i < m_count; ++i) {
    const SEntry& entry = m_entries[static_cast<size_t>(i)];
    // Cells are checked in the order added, so where cells overlap the earlier adapter wins.
    if (entry.cell.Contains(point)) return entry.adapter;
  }
  return nullptr;
}

CAdapter* CWindowAdapterContainer::GetTarget(SPoint point) const { return m_captured ? m_captured : HitTest(point); }

int CWindowAdapterContainer::RouteCapturing(SPoint point, int (CAdapter::*handler)(IAdapterHost*, unsigned, SPoint),
                                            unsigned flags) {
  CAdapter* target = GetTarget(point);
  if (!target) return 0;
  const int result = (target->*handler)(m_host, flags, point);
  // Each down or move decides capture again: a zero result releases it, even in the middle of a
  // drag.
  SetCapturedAdapter(result ? target : nullptr);
  return result;
}

int CWindowAdapterContainer::RouteLButtonDown(unsigned flags, SPoint point) {
  return RouteCapturing(point, &CAdapter::OnLButtonDown, flags);
}

int CWindowAdapterContainer::RouteMouseMove(unsigned flags, SPoint point) {
  return RouteCapturing(point, &CAdapter::OnMouseMove, flags);
}

int CWindowAdapterContainer::RouteLButtonUp(unsigned flags, SPoint point) {
  CAdapter* target = GetTarget(point);
  if (!target) {
    if (m_host && m_host->IsAlive() && m_host->HasCapture()) m_host->ReleaseCapture();
    return 0;
  }
  const int result = target->OnLButtonUp(m_host, flags, point);
  // A zero result keeps the adapter captured.
  if (result) SetCapturedAdapter(nullptr);
  return result;
}

int CWindowAdapterContainer::RouteSetCursor(unsigned flags, SPoint point) {
  CAdapter* target = GetTarget(point);
  return target ? target->OnSetCursor(m_host, flags, point) : 0;
}
