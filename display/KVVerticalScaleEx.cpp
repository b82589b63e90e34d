/*
 * Maps values to rows of a vertical axis whose top shows the range's end, and draws the axis
 * bracket, ticks and labels. SetRect fixes the value per pixel that PixelOf and the pan and zoom
 * handlers use, so it must run before them. The preview handlers set temporary offsets; the apply
 * handlers change the range itself.
 */
#include <cmath>

#include "display/KVScaleEx.h"
#include "display/PixelMath.h"

int CKVVerticalScaleEx::SetRect(const SRect& rect) {
  CKVScaleEx::SetRect(rect);
  const int height = GetLengthPixels();
  // The range, widened by the zoom offset at both ends, over the height: 0 to 100 on 200 pixels
  // gives 0.5 per pixel.
  m_valuePerPixel = height > 0 ? (m_end - m_start + 2 * m_zoomOffset) / height : 0;
  return height;
}

int CKVVerticalScaleEx::PixelOf(double value) const {
  if (!MappingUsable()) return INT_MIN;
  const double vpp = m_valuePerPixel;
  // The top pixel shows the end plus the pan and zoom offsets. With 0.5 per pixel and no offsets,
  // 100 maps to top and 0 maps to top + 200.
  return TruncToInt(m_drawRect.top + std::trunc((m_panOffset + m_end + m_zoomOffset) / vpp) - std::trunc(value / vpp));
}

SPoint CKVVerticalScaleEx::ValueToPoint(double value) const {
  const double span = m_end - m_start;
  if (!(span > 0)) return {m_drawRect.right, m_drawRect.bottom};
  const double h = m_drawRect.bottom - m_drawRect.top;
  return {m_drawRect.right, TruncToInt(h / span * (m_end - value) + m_drawRect.top + 0.5)};
}

void CKVVerticalScaleEx::DrawAxisLine(IDisplayPainter& dc) {
  const SRect& r = m_drawRect;
  const int t = (r.right - r.left) / 4;
  dc.Line(r.right - t, r.top, r.right, r.top);
  dc.Line(r.right, r.top, r.right, r.bottom - 1);
  dc.Line(r.right, r.bottom - 1, r.right - t, r.bottom - 1);
}

int CKVVerticalScaleEx::DrawTick(IDisplayPainter& dc, double value, int previousLabel, bool labelled, uint32_t font) {
  const SRect& r = m_drawRect;
  const int y = PixelOf(value);
  if (y < r.top || y > r.bottom) return previousLabel;
  const int t = (r.right - r.left) / 4;
  dc.Line(r.right - t, y, r.right, y);
  if (!labelled) return previousLabel;
  const uint32_t oldFont = dc.SelectFont(font);
  const std::string text = FormatLabel(value);
  const IDisplayPainter::Extent size = dc.TextExtent(text);
  const int x = r.right - size.width - t - 1;
  // The label is centred on the tick and kept inside the rect; top wins when the text is taller
  // than the rect.
  const int ly = std::max(r.top, std::min(y - size.height / 2, r.bottom - size.height));
  // A label is skipped when it would overlap the last label placed.
  if (previousLabel == kNoLabel || std::abs(ly - previousLabel) > size.height) {
    if (PlaceLabel(dc, {x, ly, x + size.width, ly + size.height}, text)) previousLabel = ly;
  }
  dc.SelectFont(oldFont);
  return previousLabel;
}

void CKVVerticalScaleEx::ApplyPan(SPoint d) { ShiftRange(d.y * m_valuePerPixel); }

void CKVVerticalScaleEx::PreviewPan(SPoint d) {
  m_panOffset = d.y * m_valuePerPixel;
  RecalculateAndRefresh();
}

void CKVVerticalScaleEx::ApplyZoom(SPoint d) {
  const double k = d.y * m_valuePerPixel;
  TrySetRange(m_start - k, m_end + k);
}

void CKVVerticalScaleEx::PreviewZoom(SPoint d) {
  const double k = d.y * m_valuePerPixel;
  if (m_end + k > m_start - k) {
    m_zoomOffset = k;
    RecalculateAndRefresh();
  } else {
    SetRect(m_axisRect);
  }
}
