/*
 * The horizontal axis maps values to x pixels with the start held fixed, as set in the
 * constructor, so a zoom moves only the end. Ticks hang down from the top edge, with labels
 * centred under them and kept inside the rectangle.
 */
#include <cmath>

#include "display/KVScaleEx.h"
#include "display/PixelMath.h"

int CKVHorizontalScaleEx::SetRect(const SRect& rect) {
  CKVScaleEx::SetRect(rect);
  const int width = GetLengthPixels();
  // With a fixed start the zoom preview widens only the end, so its offset counts once; otherwise
  // it widens both ends. Example: range 0..100, zoom offset 10, width 220 px gives 110 / 220 = 0.5
  // per pixel.
  const double span = m_fixedStart ? m_zoomOffset + m_end - m_start : m_end - m_start + 2 * m_zoomOffset;
  m_valuePerPixel = width > 0 ? span / width : 0;
  return width;
}

int CKVHorizontalScaleEx::PixelOf(double value) const {
  if (!MappingUsable()) return INT_MIN;
  const double vpp = m_valuePerPixel;
  const double s = m_fixedStart ? m_start : m_panOffset + m_start - m_zoomOffset;
  // Each term is truncated separately. Example: value 37 at 0.5 per pixel, start 0 and left 10
  // gives 74 + 10 - 0 = 84.
  return TruncToInt(std::trunc(value / vpp) + m_drawRect.left - std::trunc(s / vpp));
}

void CKVHorizontalScaleEx::DrawAxisLine(IDisplayPainter& dc) {
  const SRect& r = m_drawRect;
  const int t = (r.bottom - r.top) / 2;
  dc.Line(r.left, r.top + t, r.left, r.top);
  dc.Line(r.left, r.top, r.right - 1, r.top);
  dc.Line(r.right - 1, r.top, r.right - 1, r.top + t);
}

int CKVHorizontalScaleEx::DrawTick(IDisplayPainter& dc, double value, int previousLabel, bool labelled, uint32_t font) {
  const SRect& r = m_drawRect;
  const int x = PixelOf(value);
  if (x < r.left || x > r.right) return previousLabel;
  dc.Line(x, r.top + (r.bottom - r.top) / 4, x, r.top);
  if (!labelled) return previousLabel;
  const uint32_t oldFont = dc.SelectFont(font);
  const std::string text = FormatLabel(value);
  const IDisplayPainter::Extent size = dc.TextExtent(text);
  // Keeps the label from starting left of r.left or ending right of r.right; if it is wider than
  // the rectangle, r.left wins.
  const int lx = std::max(r.left, std::min(x - size.width / 2, r.right - size.width));
  const int ly = r.top + 1 + (r.bottom - r.top) / 4;
  if (PlaceLabel(dc, {lx, ly, lx + size.width, ly + size.height}, text)) previousLabel = lx;
  dc.SelectFont(oldFont);
  return previousLabel;
}

// Dragging right moves the range toward lower values.
void CKVHorizontalScaleEx::ApplyPan(SPoint d) { ShiftRange(-d.x * m_valuePerPixel); }

void CKVHorizontalScaleEx::PreviewPan(SPoint d) {
  m_panOffset = -d.x * m_valuePerPixel;
  RecalculateAndRefresh();
}

void CKVHorizontalScaleEx::ApplyZoom(SPoint d) {
  const double k = d.x * m_valuePerPixel;
  TrySetRange(m_fixedStart ? m_start : m_start + k, m_end - k);
}

void CKVHorizontalScaleEx::PreviewZoom(SPoint d) {
  const double k = d.x * m_valuePerPixel;
  const double start = m_fixedStart ? m_start : m_start + k;
  // A preview is shown only while the end stays above the start; otherwise the pixel scale goes
  // back to the range without a preview.
  if (m_end - k > start) {
    m_zoomOffset = -k;
    RecalculateAndRefresh();
  } else {
    SetRect(m_axisRect);
  }
}
