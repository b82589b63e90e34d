#include <algorithm>

#include "recording/TimeSeries.h"

bool CTimeSeriesInt16::ResampleInto(double start, double period, int64_t length, int16_t* target) const {
  if (!target || length <= 0 || length > kMaxLength || !(period > 0.0)) return false;
  // The target becomes a series of its own for the placement.
  CTimeSeriesInt16 into;
  into.m_dStart = start;
  into.m_dPeriod = period;
  into.m_nLength = length;
  into.m_pData.assign(target, target + length);
  bool placed = false;
  if (m_nStorageMode == eContiguous) {
    placed =
        into.AddBlock(m_dStart, m_dPeriod, static_cast<int>(std::min<int64_t>(m_nLength, INT32_MAX)), m_pData.data());
  } else {
    for (size_t i = 0; i < m_aSegments.size(); ++i)
      placed = into.AddBlock(m_dStart + static_cast<double>(m_aSegments[i].start) * m_dPeriod, m_dPeriod,
                             m_aSegments[i].count, SegmentSamples(i));
  }
  std::copy(into.m_pData.begin(), into.m_pData.end(), target);
  return placed;
}
