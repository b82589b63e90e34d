#include "recording/DataSpan.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "recording/Channel.h"
#include "recording/ContinAnalog.h"

namespace {

// Items further apart than this (seconds) are no neighbours.
constexpr double kNeighbourGap = 1.0;
// Records a group of neighbouring items needs to count as data, unless no
// group has that many (too few to tell): fewer are damaged stamps (those of
// one block count once).
constexpr uint64_t kGroupRecords = 3;
// Groups of neighbouring items kept apart at most (beyond, the closest two join).
constexpr size_t kMaxItemGroups = 512;
// A stamp's time, with room for the rounding of times written as seconds.
constexpr double kOneTick = 1.001;


}  // namespace

bool ReadItemTimes(const AChannel& channel, const SMapWords& item, SItemTimes& times) {
  const double perSecond = double(channel.m_fRate) * 1000.0;
  if (!(perSecond > 0.0) || !std::isfinite(perSecond)) return false;
  const CContinAnalog* continuous = channel.AsContinuous();
  if (continuous && !continuous->HasTimeStampedItems()) return false;
  const int64_t from = channel.ItemFirstSample(item);
  int64_t samples = 1;
  if (channel.IsAnalog()) {
    samples = int64_t(item.count) - 2;
    if (continuous && continuous->m_nInterleave == 1) samples /= 2;
  }
  times.first = double(from) / perSecond;
  times.last = double(from + std::max<int64_t>(samples, 1) - 1) / perSecond;
  times.tick = 1.0 / perSecond;
  times.continuous = continuous != nullptr;
  return true;
}

void CSpanSample::Add(const SItemTimes& item, bool inside) {
  ++m_nChecked;
  if (!inside) {
    ++m_nLosses;
    return;
  }
  ++m_nInside;
  SEdge& edge = item.continuous ? m_continuous : m_other;
  if (!edge.any || item.first < edge.first.first) edge.first = item;
  if (!edge.any || item.last > edge.last.last) edge.last = item;
  edge.any = true;
}

bool CSpanSample::BearsOutStart(double time) const {
  const SEdge& edge = Deciding();
  if (!edge.any) return true;
  const SItemTimes& item = edge.first;
  if (std::fabs(item.first - time) <= kOneTick * item.tick) return true;
  return m_nLosses > 0 && item.first > time && item.first - time <= item.Length() + item.tick;
}

bool CSpanSample::BearsOutEnd(double time) const {
  const SEdge& edge = Deciding();
  if (!edge.any) return true;
  const SItemTimes& item = edge.last;
  if (std::fabs(item.last - time) <= kOneTick * item.tick) return true;
  return m_nLosses > 0 && item.last < time && time - item.last <= item.Length() + item.tick;
}

double CSpanSample::FirstItemLength() const {
  const SEdge& edge = Deciding();
  return edge.any ? edge.first.Length() : 0.0;
}

void CItemGroups::Add(const SItemTimes& item, int64_t record) {
  // The first group that ends within reach of the item's start.
  auto at = std::lower_bound(m_groups.begin(), m_groups.end(), item.first,
                             [](const SGroup& g, double t) { return g.last + kNeighbourGap < t; });
  if (at == m_groups.end() || at->first - kNeighbourGap > item.last) {
    m_groups.insert(at, {item.first, item.last, 1, record});
  } else {
    at->first = std::min(at->first, item.first);
    at->last = std::max(at->last, item.last);
    if (at->lastRecord != record) ++at->records;
    at->lastRecord = record;
    // It may now reach the groups after it.
    auto next = std::next(at);
    while (next != m_groups.end() && next->first - kNeighbourGap <= at->last) {
      at->last = std::max(at->last, next->last);
      at->records += next->records;
      next = m_groups.erase(next);
      at = std::prev(next);
    }
  }
  if (m_groups.size() > kMaxItemGroups) JoinClosest();
}

STrustedSpan CItemGroups::Span() const {
  uint64_t most = 0;
  for (const SGroup& g : m_groups) most = std::max(most, g.records);
  const uint64_t needed = most >= kGroupRecords ? kGroupRecords : 1;
  STrustedSpan span;
  for (const SGroup& g : m_groups) {
    if (g.records < needed) continue;
    span.start = span.bounded ? std::min(span.start, g.first) : g.first;
    span.end = span.bounded ? std::max(span.end, g.last) : g.last;
    span.bounded = true;
  }
  return span;
}

void CItemGroups::JoinClosest() {
  size_t best = 0;
  for (size_t i = 1; i + 1 < m_groups.size(); ++i)
    if (m_groups[i + 1].first - m_groups[i].last < m_groups[best + 1].first - m_groups[best].last) best = i;
  m_groups[best].last = std::max(m_groups[best].last, m_groups[best + 1].last);
  m_groups[best].records += m_groups[best + 1].records;
  m_groups.erase(m_groups.begin() + std::ptrdiff_t(best) + 1);
}
