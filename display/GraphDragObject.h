#pragma once

#include "display/GraphObject.h"

// A graph object the user drags with the left button. The drag point never
// leaves the object's rectangle.
class CGraphDragObject : public CGraphObject {
 public:
  int OnLButtonDown(IDisplayPainter* window, unsigned flags, SPoint point) override;
  int OnLButtonUp(IDisplayPainter* window, unsigned flags, SPoint point) override;
  int OnMouseMove(IDisplayPainter* window, unsigned flags, SPoint point) override;
  void Draw(IDisplayPainter& dc) override;
  void Erase(IDisplayPainter& dc) override;

  virtual void BeginDrag(IDisplayPainter* window, SPoint point);
  // Turns the drag offset into the relative position, kept within 0..1.
  virtual void CommitPosition();
  virtual void EndDrag();
  virtual bool IsDragging() const { return m_dragging != 0; }
  // Limits the point to the rectangle; true when it was inside already.
  virtual bool ClampPoint(SPoint& point) const;

  // Pixel position: the relative position inside the rectangle plus the offset.
  int PixelX() const;
  int PixelY() const;
  SPoint DragOffset() const { return {m_dx, m_dy}; }

 protected:
  // Erases, moves the (limited) drag point, commits when asked, draws.
  void MoveDragPoint(IDisplayPainter& window, SPoint point, bool commit);
  // The relative position that the current offset gives (not limited).
  double OffsetRelativeX() const;
  double OffsetRelativeY() const;

  int m_toleranceX = 10;
  int m_toleranceY = 10;
  int m_dragging = 0;
  SPoint m_dragStart;
  int m_dx = 0;
  int m_dy = 0;
};
