/*
 * Declares the base of interactive plot items: a rectangle, a relative position inside it,
 * visibility, a pending-redraw flag and an owner that is told about events by ID. Every mouse
 * handler and HitTest defaults to doing nothing, so a plain object takes no input. Drawing goes
 * through DrawWithPen, which lets subclasses override only DrawShape and pick a pen for draw,
 * erase or drag. Show, Hide and MarkForDraw only set the pending flag; whoever paints checks and
 * clears it.
 */
#pragma once

#include "display/DisplayPainter.h"
#include "display/KVEvents.h"
#include "ui/Rect.h"

// An interactive item drawn over an adapter's plot. The painter stands for
// the window's device context: a null painter means none could be had.
class CGraphObject {
 public:
  static constexpr uint32_t kPenNormal = 1553;
  static constexpr uint32_t kPenErase = 1552;
  static constexpr uint32_t kPenDragging = 1539;

  CGraphObject() = default;
  virtual ~CGraphObject() = default;
  // Copying is forbidden, so an owner's pointer to an object cannot end up shared by a copy.
  CGraphObject(const CGraphObject&) = delete;
  CGraphObject& operator=(const CGraphObject&) = delete;

  virtual void Release() {}
  virtual int SetOwner(CKVEventListener* owner, int id) {
    m_owner = owner;
    m_id = id;
    return 1;
  }
  virtual int GetID() const { return m_id; }
  virtual bool HitTest(SPoint point) const { return false; }
  // A handler returns 0 for an event it did not take; the drag subclass returns 1 for one it took.
  virtual int OnLButtonDown(IDisplayPainter* window, unsigned flags, SPoint point) { return 0; }
  virtual int OnLButtonUp(IDisplayPainter* window, unsigned flags, SPoint point) { return 0; }
  virtual int OnLButtonDblClk(IDisplayPainter* window, unsigned flags, SPoint point) { return 0; }
  virtual int OnRButtonDown(IDisplayPainter* window, unsigned flags, SPoint point) { return 0; }
  virtual int OnRButtonUp(IDisplayPainter* window, unsigned flags, SPoint point) { return 0; }
  virtual int OnRButtonDblClk(IDisplayPainter* window, unsigned flags, SPoint point) { return 0; }
  virtual int OnMouseMove(IDisplayPainter* window, unsigned flags, SPoint point) { return 0; }
  virtual void DrawShape(IDisplayPainter& dc) {}
  virtual void Draw(IDisplayPainter& dc);
  virtual void Erase(IDisplayPainter& dc);
  virtual void MarkForDraw() { m_redrawPending = true; }
  // A null rectangle leaves the current one.
  virtual void SetRect(IDisplayPainter* window, const SRect* rect) {
    if (rect) m_rect = *rect;
  }
  virtual void Show() {
    m_visible = 1;
    m_redrawPending = true;
  }
  virtual void Hide() {
    m_visible = 0;
    m_redrawPending = true;
  }
  virtual bool IsVisible() const { return m_visible != 0; }

  const SRect& Rect() const { return m_rect; }
  double RelativeX() const { return m_relX; }
  double RelativeY() const { return m_relY; }
  void SetRelative(double x, double y) {
    m_relX = x;
    m_relY = y;
  }
  bool IsRedrawPending() const { return m_redrawPending; }
  void ClearRedrawPending() { m_redrawPending = false; }

 protected:
  void DrawWithPen(IDisplayPainter& dc, uint32_t pen);

  CKVEventListener* m_owner = nullptr;
  int m_id = 0;
  SRect m_rect;
  // The position as fractions of the rectangle's width and height; the drag subclass keeps it
  // within 0..1.
  double m_relX = 0;
  double m_relY = 0;
  int m_visible = 1;
  bool m_redrawPending = false;
};
