/*
 * Draws the shape with a given pen and puts the painter's previous pen back, so Draw and Erase
 * differ only in the pen.
 */
#include "display/GraphObject.h"

void CGraphObject::DrawWithPen(IDisplayPainter& dc, uint32_t pen) {
  const uint32_t old = dc.SelectPen(pen);
  DrawShape(dc);
  dc.SelectPen(old);
}

void CGraphObject::Draw(IDisplayPainter& dc) { DrawWithPen(dc, kPenNormal); }

void CGraphObject::Erase(IDisplayPainter& dc) { DrawWithPen(dc, kPenErase); }
