/*
 * Hit-tests and draws a horizontal level line at the object's pixel height, adding a mirrored line
 * in modes 2 and 3.
 */
#include "display/GraphObjectLevelLine.h"

bool CGraphObjectLevelLine::HitTest(SPoint point) const {
  if (!IsVisible()) return false;
  const int y = PixelY();
  // The hit band spans the full width, m_toleranceY pixels above and below the line.
  const SRect band{m_rect.left, y - m_toleranceY, m_rect.right, y + m_toleranceY};
  return band.Contains(point);
}

void CGraphObjectLevelLine::DrawShape(IDisplayPainter& dc) {
  if (!IsVisible()) return;
  const int y = PixelY();
  dc.Line(m_rect.left, y, m_rect.right, y);
  if (m_mode == 2 || m_mode == 3) {
    // Reflected about the middle: top 0, bottom 100 and y 30 give a mirror at 70.
    const int mirror = m_rect.bottom - (y - m_rect.top);
    dc.Line(m_rect.left, mirror, m_rect.right, mirror);
  }
}

void CGraphObjectLevelLine::SetMode(int mode) {
  // Mode 4 is ignored, but a redraw is still marked.
  if (mode != 4) m_mode = mode;
  MarkForDraw();
}
