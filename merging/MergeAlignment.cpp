#include <algorithm>
#include <cmath>
#include <cstdint>

#include "merging/MergeScan.h"

namespace {

// Slowest and fastest known rate (Hz) of two recordings; 1 kHz when neither
// has one.
void RateRange(const SDataSorvaleInfo* previous, const SDataSorvaleInfo& current, double& slowest, double& fastest) {
  slowest = 0;
  fastest = 0;
  auto take = [&](float minimum, float maximum) {
    if (minimum > 0) slowest = slowest > 0 ? std::min<double>(slowest, minimum) : minimum;
    if (maximum > 0) fastest = std::max<double>(fastest, maximum);
  };
  if (previous != nullptr) {
    take(previous->m_fMinRate, previous->m_fMaxRate);
  } else {
    take(1.0f, 1.0f);
  }
  take(current.m_fMinRate, current.m_fMaxRate);
  if (!(slowest > 0)) slowest = fastest > 0 ? fastest : 1.0;
  if (!(fastest > 0)) fastest = slowest;
  slowest *= 1000.0;
  fastest *= 1000.0;
}

// Within what int64 holds, with room for the rounds of the search.
bool IsSampleCount(double count) { return count >= -9.0e18 && count <= 9.0e18; }

}  // namespace

double CMergeScan::AlignConsecutiveStart(int i, double x) const {
  if (i < 0 || i >= static_cast<int>(m_aScanned.size())) return 0;
  if (i == 0 && m_bUseFirstFileStart) return m_aScanned[0].m_dStartTime;
  if (x < 0) x = 0;
  const SDataSorvaleInfo& current = m_aScanned[static_cast<size_t>(i)];
  const SDataSorvaleInfo* previous = i > 0 ? &m_aScanned[static_cast<size_t>(i - 1)] : nullptr;
  const double e = previous != nullptr ? previous->m_dEndTime : 0.0;
  double slowest = 0, fastest = 0;
  RateRange(previous, current, slowest, fastest);

  // Start three samples of the slowest rate before the previous end (never
  // before 0), then step by one sample of the fastest rate.
  const double k = e == 0 ? 0.0 : std::max(0.0, std::trunc(slowest * e - 3.0));
  double t = k / slowest;
  const double first = std::trunc(t * fastest), wanted = std::trunc((e + x) * fastest + 0.5);
  // Counts of samples no recording holds (a time or rate out of range) give
  // no candidates: the entered gap stands.
  if (!IsSampleCount(first) || !IsSampleCount(wanted)) return x;
  int64_t n = static_cast<int64_t>(first);
  const int64_t m = static_cast<int64_t>(wanted);
  if (x != 0 && n < m) {
    n = m - 1;
    t = static_cast<double>(n) / fastest;
  }
  for (int round = 0; round < kAlignRounds; ++round) {
    bool fits = true;
    for (const SChannelInfo& channel : m_aChannels) {
      if (channel.m_aFiles.size() <= static_cast<size_t>(i)) continue;
      const SChannelInfoInFile& here = channel.m_aFiles[static_cast<size_t>(i)];
      const SChannelInfoInFile before =
          i > 0 ? channel.m_aFiles[static_cast<size_t>(i - 1)] : SChannelInfoInFile{0.0, 0.0};
      if (before.m_dLast == -1.0 || here.m_dFirst == -1.0) continue;
      const double position = here.m_dFirst - current.m_dStartTime + t;
      if (before.m_dLast >= position && position > 0) {
        fits = false;  // it would start before its previous end
        break;
      }
      const double v = channel.m_fRate * position * 1000.0;
      if (std::fabs(v - std::trunc(v + 0.5)) > 1e-6) {
        fits = false;  // its first sample would miss its grid
        break;
      }
    }
    if (fits) return t - e;
    ++n;
    t = static_cast<double>(n) / fastest;
  }
  return x;
}
