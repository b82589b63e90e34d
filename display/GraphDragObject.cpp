/*
 * Moves a graph object with the mouse. Left-button down on a hit starts a drag from that point;
 * each move erases the object, limits the point to the rectangle and redraws it at the pixel
 * offset. Release commits the offset into the relative position, clamped to 0..1, and notifies the
 * owner with the object's ID.
 */
#include "display/GraphDragObject.h"

#include <algorithm>

#include "display/PixelMath.h"

// For left 10, width 200, relative 0.25 and offset 7, this gives 10 + 50 + 7 = 67.
int CGraphDragObject::PixelX() const { return m_rect.left + TruncToInt(m_rect.Width() * m_relX) + m_dx; }

int CGraphDragObject::PixelY() const { return m_rect.top + TruncToInt(m_rect.Height() * m_relY) + m_dy; }

int CGraphDragObject::OnLButtonDown(IDisplayPainter* window, unsigned flags, SPoint point) {
  // A miss returns 0, leaving the event to others.
  if (!HitTest(point)) return 0;
  BeginDrag(window, point);
  return 1;
}

void CGraphDragObject::BeginDrag(IDisplayPainter* window, SPoint point) {
  // Without a painter no drag begins, though OnLButtonDown still reports the press as taken.
  if (!window) return;
  // The object is erased before the offset resets, so the erase covers where it was drawn.
  Erase(*window);
  m_dx = m_dy = 0;
  m_dragStart = point;
  m_dragging = 1;
  Draw(*window);
}

void CGraphDragObject::MoveDragPoint(IDisplayPainter& window, SPoint point, bool commit) {
  Erase(window);
  // The offset runs from the drag start to the limited point, so the object cannot be pulled past
  // the rectangle.
  ClampPoint(point);
  m_dx = point.x - m_dragStart.x;
  m_dy = point.y - m_dragStart.y;
  if (commit) CommitPosition();
  Draw(window);
}

int CGraphDragObject::OnMouseMove(IDisplayPainter* window, unsigned flags, SPoint point) {
  if (!m_dragging) return 0;
  if (window) MoveDragPoint(*window, point, false);
  return 1;
}

int CGraphDragObject::OnLButtonUp(IDisplayPainter* window, unsigned flags, SPoint point) {
  if (!m_dragging) return 0;
  // Without a painter the drag is neither committed nor ended.
  if (!window) return 1;
  MoveDragPoint(*window, point, true);
  // The owner is notified only after the new position is committed.
  if (m_owner) m_owner->OnObjectNotify(m_id);
  return 1;
}

double CGraphDragObject::OffsetRelativeX() const {
  const int w = m_rect.Width();
  // Width 200, relative 0.25 and offset 30 give (50 + 30) / 200 = 0.4; a zero width keeps the
  // stored value.
  return w != 0 ? (w * m_relX + m_dx) / w : m_relX;
}

double CGraphDragObject::OffsetRelativeY() const {
  const int h = m_rect.Height();
  return h != 0 ? (h * m_relY + m_dy) / h : m_relY;
}

void CGraphDragObject::CommitPosition() {
  m_relX = std::clamp(OffsetRelativeX(), 0.0, 1.0);
  m_relY = std::clamp(OffsetRelativeY(), 0.0, 1.0);
  EndDrag();
}

void CGraphDragObject::EndDrag() {
  m_dx = m_dy = 0;
  m_dragging = 0;
}

bool CGraphDragObject::ClampPoint(SPoint& point) const {
  const SPoint in = point;
  // std::max keeps the upper bound at least the lower one for an inverted rectangle, as std::clamp
  // requires.
  point.x = std::clamp(point.x, m_rect.left, std::max(m_rect.left, m_rect.right));
  point.y = std::clamp(point.y, m_rect.top, std::max(m_rect.top, m_rect.bottom));
  return point.x == in.x && point.y == in.y;
}

void CGraphDragObject::Draw(IDisplayPainter& dc) { DrawWithPen(dc, m_dragging ? kPenDragging : kPenNormal); }

void CGraphDragObject::Erase(IDisplayPainter& dc) { DrawWithPen(dc, kPenErase); }
