/*
 * Places this series' samples onto a target grid of length samples, one every period from start.
 * It wraps the target buffer in a temporary contiguous series, adds each stored block of this
 * series to it through AddBlock, and then copies the result back into the buffer.
 */
#include <algorithm>
#include <vector>

#include "recording/TimeSeries.h"

bool CTimeSeriesInt16::ResampleInto(double start, double period, int64_t length, int16_t* target,
                                    const FShowUserMessage& show) const {
  if (!target || length <= 0 || length > kMaxLength || !(period > 0.0)) return false;
  // The target becomes a series of its own for the placement.
  CTimeSeriesInt16 into;
  if (!into.Init(start, period, length, eContiguous, 0)) {
    show(MemoryErrorMessage());
    return false;
  }
  into.AddBlock(start, period, static_cast<int>(length), target);
  bool placed = false;
  if (m_nStorageMode == eContiguous) {
    // A contiguous series is copied out whole, capped at INT32_MAX samples because AddBlock takes
    // an int count.
    const int64_t count = std::min<int64_t>(m_nLength, INT32_MAX);
    std::vector<int16_t> samples(static_cast<size_t>(count));
    CopySamples(samples.data(), 0, count);
    placed = into.AddBlock(m_dStart, m_dPeriod, static_cast<int>(count), samples.data());
  } else {
    for (size_t i = 0; i < m_aSegments.size(); ++i)
      placed = into.AddBlock(m_dStart + static_cast<double>(m_aSegments[i].start) * m_dPeriod, m_dPeriod,
                             m_aSegments[i].count, SegmentSamples(i));
  }
  into.CopySamples(target, 0, length);
  return placed;
}
