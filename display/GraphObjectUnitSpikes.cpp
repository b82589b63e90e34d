/*
 * A unit template whose hit test and redraw go through its adapter; drawing only marks the adapter
 * dirty, and committing a drag stores the relative offsets before ending it.
 */
#include "display/GraphObjectUnitSpikes.h"

bool CGraphObjectUnitSpikes::HitTest(SPoint point) const {
  return IsVisible() && m_adapter && m_adapter->HitTestUnitTemplate(point, m_unit, m_toleranceX, m_toleranceY);
}

void CGraphObjectUnitSpikes::DrawShape(IDisplayPainter& dc) {
  if (IsVisible() && m_adapter) m_adapter->SetXDirty();
}

void CGraphObjectUnitSpikes::Erase(IDisplayPainter& dc) {
  CGraphDragObject::Erase(dc);
  dc.InvalidateAll();
}

void CGraphObjectUnitSpikes::CommitPosition() {
  m_relX = OffsetRelativeX();
  m_relY = OffsetRelativeY();
  EndDrag();
}
