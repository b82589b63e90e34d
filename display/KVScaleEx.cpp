/*
 * Shared axis logic. Recalculate clamps the range to the limits, searches for a step giving about
 * 10 to 20 ticks and picks the label unit, and Draw walks the ticks from that state. The mouse
 * handlers turn a left drag into a zoom and a right drag into a pan. During a drag the subclass
 * Preview methods set the pan and zoom offsets and redraw. The button up clears those offsets,
 * restores the pixel scale with SetRect, and then applies the drag through the Apply methods. Draw
 * does nothing unless the redraw flag is set, and it clears that flag.
 */
#include "display/KVScaleEx.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "display/PixelMath.h"

namespace {

// Bounds the step searches and tick walks against steps that stop changing
// (spans far beyond or below the double's resolution).
constexpr int kMaxSearchRounds = 4000;
constexpr int kMaxTicks = 100000;

double WithSign(double magnitude, double signSource) { return signSource < 0 ? -magnitude : magnitude; }

// Truncation toward zero of a count of steps, taking a count that misses a
// whole number only by rounding (-0.3 / 0.1 = -2.9999999999999996) as that number.
double TruncSteps(double x) {
  const double nearest = std::round(x);
  // The tolerance is 1e-9 of the magnitude, and at least 1e-9 absolute.
  if (std::fabs(x - nearest) <= 1e-9 * std::max(1.0, std::fabs(x))) return nearest;
  return std::trunc(x);
}

}  // namespace

double CKVScaleEx::Nice(double m) {
  // Zero, negative, NaN and infinite input comes back unchanged.
  if (!(m > 0) || !std::isfinite(m)) return m;
  // e is the decimal exponent. The +0.0001 lets log10 of an exact power such as 1000 reach 3
  // despite rounding. Below 1, trunc rounds toward zero, so one is taken off. Example: m = 0.3 has
  // log10 -0.52, trunc 0 and e = -1, giving 2.5 / 10 = 0.25.
  int e = static_cast<int>(std::trunc(std::log10(m) + 0.0001));
  if (m < 1) --e;
  // c x 10^e computed so that it is the double nearest the decimal value.
  auto candidate = [](double c, int exponent) {
    return exponent >= 0 ? c * std::pow(10.0, exponent) : c / std::pow(10.0, -exponent);
  };
  for (double c : {5.0, 2.5, 2.0, 1.0}) {
    const double v = candidate(c, e);
    if (v <= m * (1 + 1e-12)) return v;  // a power of ten may round above m
  }
  // Reached when even 1 x 10^e is above m. Example: m = 999.99 lifts e to 3, no candidate fits,
  // and the result is 500.
  return candidate(5.0, e - 1);
}

double CKVScaleEx::Divisor() const { return (m_divisor != 0 && std::isfinite(m_divisor)) ? m_divisor : 1.0; }

void CKVScaleEx::SetEnd(double value) {
  m_end = value;
  Recalculate(m_start, value);
}

void CKVScaleEx::SetMajorEvery(int n) {
  m_majorEvery = n;
  m_redraw = 1;
}

void CKVScaleEx::SetUnit(int index, int decimals, const std::string& name, double multiplier, double smallestSpan,
                         double largestSpan) {
  // Only indexes 0 to 2 exist; any other index is ignored.
  if (index < 0 || index > 2) return;
  SUnit& unit = m_units[static_cast<size_t>(index)];
  unit.name = name.substr(0, 9);
  unit.decimals = decimals;
  unit.multiplier = multiplier;
  unit.smallestSpan = smallestSpan;
  unit.largestSpan = largestSpan;
  unit.inUse = 1;
}

void CKVScaleEx::Recalculate(double a, double b) {
  // The end is clamped to the upper limit, and the start to the lower limit only when it is not
  // fixed.
  b = std::min(b, m_upperLimit);
  if (!m_fixedStart) m_start = std::max(a, m_lowerLimit);
  m_end = std::max(b, m_start);  // a range is never reversed
  m_step = m_baseStep;
  const double span = m_end - m_start;
  const double divisor = Divisor();
  // With an empty or infinite span, or a zero or infinite base step, the step stays the base step
  // and the nice first tick keeps its old value.
  const bool usable = span > 0 && std::isfinite(span) && m_baseStep != 0 && std::isfinite(m_baseStep);
  if (usable) {
    auto ticks = [&](double step) { return std::trunc(span / step); };
    // Rounds the value after dividing it by the divisor, multiplies it back, and keeps the sign of
    // the raw step.
    auto niceOf = [&](double raw) { return WithSign(divisor * Nice(std::fabs(raw / divisor)), raw); };
    const double baseTicks = ticks(m_baseStep);
    // The case is chosen by the tick count of the base step. At 21 or more, the step grows by
    // m_stepGrowth until at most 20 ticks remain; from 10 to 20, it is only rounded; below 10, it
    // shrinks until there are at least 10. Example: span 100, base step 1, growth 2 gives 100
    // ticks, then step 2 gives 50, 2.5 gives 40, and 5 gives 20, where the search stops.
    if (baseTicks >= 21) {
      for (int round = 0; round < kMaxSearchRounds && ticks(m_step) > 20; ++round) {
        const double next = niceOf(m_step * m_stepGrowth);
        // A step that no longer changes ends the search, as does the round limit.
        if (next == m_step) break;
        m_step = next;
      }
    } else if (baseTicks > 9) {
      m_step = niceOf(m_step);
    } else {
      for (int round = 0; round < kMaxSearchRounds && ticks(m_step) < 10; ++round) {
        const double next = niceOf(m_step / m_stepGrowth);
        // A step rounded to zero also ends the search.
        if (next == m_step || next == 0) break;
        m_step = next;
      }
    }
    m_firstNiceTick = TruncSteps(m_start / m_step) * m_step;
  }
  if (m_step != 0 && std::isfinite(m_step)) {
    // The first and last ticks include the preview offsets, so a pan or zoom preview moves them
    // before the range itself changes.
    m_firstTick = TruncSteps((m_start + m_panOffset - m_zoomOffset) / m_step) * m_step;
    m_lastTick = TruncSteps((m_panOffset + m_end + m_zoomOffset) / m_step) * m_step;
  }

  // Unit 0, then the first unit in use whose span range holds the drawn span.
  if (m_units[0].inUse) {
    m_multiplier = m_units[0].multiplier;
    m_unitName = m_units[0].name;
    m_decimals = m_units[0].decimals;
  }
  // If no unit fits, unit 0's values stay when it is in use; otherwise the earlier multiplier,
  // name and decimals stay.
  for (const SUnit& unit : m_units) {
    if (!unit.inUse) continue;
    // The drawn span is measured between the first and last ticks, in the unit's scale. Example:
    // ticks 0 and 20 with multiplier 1000 and divisor 1 give 20000, which must lie inside the
    // unit's span range.
    const double drawn = std::fabs(m_lastTick - m_firstTick) * unit.multiplier / divisor;
    if (unit.smallestSpan <= drawn && drawn <= unit.largestSpan) {
      m_multiplier = unit.multiplier;
      m_unitName = unit.name;
      m_decimals = unit.decimals;
      break;
    }
  }
  m_redraw = 1;
  m_tickCounterStart = 0;
}

std::string CKVScaleEx::FormatLabel(double value) const {
  char text[64];
  // Decimals are clamped to 0..15 before they are used as the precision.
  std::snprintf(text, sizeof text, "%.*f", std::clamp(m_decimals, 0, 15), value / Divisor() * m_multiplier);
  return text;
}

int CKVScaleEx::SetRect(const SRect& rect) {
  m_axisRect = m_drawRect = rect;
  m_redraw = 1;
  return 0;
}

bool CKVScaleEx::MappingUsable() const { return m_valuePerPixel > 0 && std::isfinite(m_valuePerPixel); }

bool CKVScaleEx::PlaceLabel(IDisplayPainter& dc, const SRect& where, const std::string& text) {
  for (const SRect& drawn : m_drawnLabels) {
    // Labels already drawn are widened by 2 pixels left and right before the overlap test, so
    // neighbouring labels keep a gap.
    const SRect padded{drawn.left - 2, drawn.top, drawn.right + 2, drawn.bottom};
    if (padded.Intersects(where)) return false;
  }
  dc.Text(where.left, where.top, text);
  m_drawnLabels.push_back(where);
  return true;
}

void CKVScaleEx::Draw(IDisplayPainter& dc) {
  if (!m_redraw) return;
  const uint32_t oldPen = dc.SelectPen(m_colors.axisPen);
  const uint32_t oldBack = dc.SetBackColor(m_colors.background);
  const uint32_t oldText = dc.SetTextColor(m_colors.text);
  const uint32_t oldFont = dc.SelectFont(m_colors.majorFont);
  DrawAxisLine(dc);
  // Labels from an earlier Draw never block this one.
  m_drawnLabels.clear();

  const double step = m_step;
  const bool drawable = MappingUsable() && step > 0 && std::isfinite(step) && m_end > m_start;
  if (drawable) {
    const double n = std::trunc((m_lastTick - m_firstTick) / step);
    const int every = std::max(1, m_majorEvery);
    // Fewer than two major ticks over the drawn span makes the minor ticks labelled too, because
    // DrawMinorTick labels by this flag.
    m_fewMajors = std::trunc((m_lastTick - (m_tickCounterStart * m_baseStep + m_firstTick)) / step / every) < 2;
    double drawStep = step;
    const int length = GetLengthPixels();
    // When there are more ticks than a quarter of the pixel length, the draw step becomes a
    // quarter of the tick span. Example: 40 px and 20 ticks of 1 give 10 < 20, so the draw step is
    // 5.
    if (length > 4 && length / 4 < n) drawStep = step * n * 0.25;
    if (!(drawStep > 0)) drawStep = step;
    // A tick exactly on a range end may differ from it by rounding.
    const double slack = drawStep * 1e-9;
    auto inRange = [&](double v) { return v >= m_start - slack && v <= m_end + slack; };
    auto tick = [&](double v, bool major, int previous) {
      if (!inRange(v)) return previous;
      return major ? DrawMajorTick(dc, v, previous) : DrawMinorTick(dc, v, previous);
    };

    // A range that does not cross zero is walked upward from the nice first tick. A range that
    // crosses zero is walked down from zero and then up from it, so a tick falls on zero.
    if (m_firstTick > 0 || m_lastTick <= 0) {
      int k = m_tickCounterStart, majors = 0, previous = kNoLabel;
      for (int i = 0; i < kMaxTicks; ++i, ++k) {
        const double v = m_firstNiceTick + i * drawStep;
        if (v > m_lastTick) break;
        // Besides every m_majorEvery-th tick, the last tick is major when fewer than two majors
        // came before it.
        const bool major = k % every == 0 || (majors < 2 && v + drawStep > m_lastTick);
        majors += major;
        previous = tick(v, major, previous);
      }
    } else {
      int k = m_tickCounterStart, majors = 0, previous = kNoLabel;
      for (int i = 0; i < kMaxTicks; ++i, ++k) {
        const double v = -i * drawStep;
        if (v < m_firstTick) break;
        // The lowest tick on the way down is major when exactly one major came before it.
        const bool major = k % every == 0 || (majors == 1 && v - drawStep < m_firstTick);
        majors += major;
        previous = tick(v, major, previous);
        // The upward walk resumes from the label position of the zero tick.
        if (i == 0) m_zeroLabel = previous;
      }
      previous = m_zeroLabel;
      k = m_tickCounterStart;
      majors = 0;
      // Starts at 1 so zero is not drawn twice, and k restarts as it did in the downward walk.
      for (int i = 1; i < kMaxTicks; ++i) {
        const double v = i * drawStep;
        if (v > m_lastTick) break;
        ++k;
        // The highest tick is major when no major came before it on the way up.
        const bool major = k % every == 0 || (majors == 0 && v + drawStep > m_lastTick);
        majors += major;
        previous = tick(v, major, previous);
      }
    }
  }
  dc.SelectFont(oldFont);
  dc.SetTextColor(oldText);
  dc.SetBackColor(oldBack);
  dc.SelectPen(oldPen);
  m_redraw = 0;
}

int CKVScaleEx::OnLButtonDown(SPoint point) {
  if (!m_axisRect.Contains(point)) return 0;
  m_dragStart = point;
  m_redraw = 1;
  // A press anywhere in the axis rectangle is taken. A zoom drag starts only in the zoom area,
  // with zoom enabled and no pan running.
  if (HitZoomArea(point) && m_zoomEnabled && !m_panning) m_zooming = m_dragging = true;
  return 1;
}

int CKVScaleEx::OnRButtonDown(SPoint point) {
  if (!m_axisRect.Contains(point)) return 0;
  m_dragStart = point;
  m_redraw = 1;
  if (HitPanArea(point) && m_panEnabled && !m_zooming) m_panning = m_dragging = true;
  return 1;
}

int CKVScaleEx::OnLButtonDblClk(SPoint point) {
  // With zoom enabled, a double click sets the range to a quarter of each limit before acting as a
  // press. Example: limits -10..10 give -2.5..2.5.
  if (m_zoomEnabled) Recalculate(m_lowerLimit * 0.25, m_upperLimit * 0.25);
  return OnLButtonDown(point);
}

int CKVScaleEx::OnMouseMove(SPoint point) {
  if (!m_dragging) return 0;
  // The preview shows the range that releasing here would give.
  const SPoint d{point.x - m_dragStart.x, point.y - m_dragStart.y};
  if (m_panning)
    PreviewPan(d);
  else
    PreviewZoom(d);
  m_redraw = 1;
  return 1;
}

int CKVScaleEx::OnLButtonUp(SPoint point) {
  if (!m_dragging) return 0;
  // The preview offsets are dropped first, so the drag applies to the range as it stood at the
  // press.
  m_panOffset = m_zoomOffset = 0;
  SetRect(m_axisRect);  // the scale of the range itself, not of the preview
  const SPoint d{point.x - m_dragStart.x, point.y - m_dragStart.y};
  if (m_panning)
    ApplyPan(d);
  else
    ApplyZoom(d);
  m_redraw = 1;
  m_panning = m_zooming = m_dragging = false;
  return 1;
}

void CKVScaleEx::RecalculateAndRefresh() {
  Recalculate(m_start, m_end);
  SetRect(m_axisRect);
}

void CKVScaleEx::ShiftRange(double k) {
  if (!std::isfinite(k)) return;
  // Example: limits -10..10, range 5..9 and k = 3 would push the end past 10, so k becomes 1 and
  // the range becomes 6..10.
  if (m_start + k < m_lowerLimit) k = m_lowerLimit - m_start;
  if (m_end + k > m_upperLimit) k = std::max(m_upperLimit - m_end, m_lowerLimit - m_start);
  m_start += k;
  m_end += k;
  RecalculateAndRefresh();
}

bool CKVScaleEx::TrySetRange(double start, double end) {
  // A refused range only resets the pixel scale, which ends any zoom preview.
  if (!(end > start) || !std::isfinite(start) || !std::isfinite(end)) {
    SetRect(m_axisRect);
    return false;
  }
  m_start = start;
  m_end = end;
  RecalculateAndRefresh();
  return true;
}
