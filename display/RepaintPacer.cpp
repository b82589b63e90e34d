#include "display/RepaintPacer.h"

#include <algorithm>
#include <cmath>

void CRepaintPacer::NotePaint(Duration cost) {
  // Half the newest paint, half the earlier ones: one slow paint (the
  // machine busy elsewhere) does not stall the window, a lasting change
  // shows within a few paints.
  cost = std::max(cost, Duration::zero());
  m_cost = m_cost == Duration::zero() ? cost : (m_cost + cost) / 2;
}

std::chrono::milliseconds CRepaintPacer::SegmentSpacing() const {
  const double ms = std::chrono::duration<double, std::milli>(m_cost).count() / kShare;
  const double clamped = std::clamp(std::ceil(ms), double(kMinSpacing.count()), double(kMaxSpacing.count()));
  return std::chrono::milliseconds(static_cast<int64_t>(clamped));
}
