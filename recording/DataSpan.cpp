#include "recording/DataSpan.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "recording/Channel.h"
#include "recording/ContinAnalog.h"
#include "recording/Port.h"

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
// Events ahead of the data kept to be judged at most (beyond, none is).
constexpr size_t kMaxAheadEvents = 65536;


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

bool ReadItemTimes(const CPort& port, const SMapWords& item, SItemTimes& times) {
  const double perSecond = port.StampsPerSecond();
  if (item.count < 3 || !(perSecond > 0.0) || !std::isfinite(perSecond)) return false;
  times.first = times.last = double(maprec::ReadPortItem(item).timeStamp) / perSecond;
  times.tick = 1.0 / perSecond;
  times.continuous = false;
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
  return item.last < time && time - item.last <= item.Length() + item.tick;
}

double CSpanSample::FirstItemLength() const {
  const SEdge& edge = Deciding();
  return edge.any ? edge.first.Length() : 0.0;
}

void CItemGroups::Add(const SItemTimes& item, int64_t record, int32_t channel) {
  // The first group that ends within reach of the item's start.
  auto at = std::lower_bound(m_groups.begin(), m_groups.end(), item.first,
                             [](const SGroup& g, double t) { return g.last + kNeighbourGap < t; });
  if (at == m_groups.end() || at->first - kNeighbourGap > item.last) {
    at = m_groups.insert(at, {item.first, item.last, 1, record, -1.0, 0.0, -1, -1.0});
  } else {
    at->first = std::min(at->first, item.first);
    at->last = std::max(at->last, item.last);
    if (at->lastRecord != record) ++at->records;
    at->lastRecord = record;
    // It may now reach the groups after it.
    auto next = std::next(at);
    while (next != m_groups.end() && next->first - kNeighbourGap <= at->last) {
      Join(*at, *next);
      next = m_groups.erase(next);
      at = std::prev(next);
    }
  }
  if (item.continuous) {
    if (item.last > at->dataLast) {
      at->dataLast = item.last;
      at->dataLength = item.Length();
    }
    at->dataRecord = std::max(at->dataRecord, record);
    at->settledLast = std::max(at->settledLast, item.last);
    if (item.last > m_dDataReach) {
      m_dDataReach = item.last;
      m_dDataLength = item.Length();
    }
  } else {
    NoteEvent(item, record, channel, &*at);
  }
  if (m_groups.size() > kMaxItemGroups) JoinClosest();
}

void CItemGroups::AddPortItem(const SItemTimes& item, int64_t record, int32_t port) {
  NoteEvent(item, record, kPortSequences | uint32_t(port), nullptr);
}

bool CItemGroups::FarAhead(double first, double tick, double reach, double length) const {
  return reach < 0.0 || first > reach + std::max(2.0 * length, 4.0 * tick);
}

void CItemGroups::NoteEvent(const SItemTimes& item, int64_t record, int64_t sequence, SGroup* group) {
  if (m_bAheadOverflow) return;
  SSequence& seq = m_sequences[sequence];
  if (seq.ahead < m_ahead.size()) m_ahead[seq.ahead].after = item.first;
  const double before = seq.last;
  seq.last = item.first;
  seq.ahead = SIZE_MAX;
  if (!FarAhead(item.first, item.tick, m_dDataReach, m_dDataLength)) {
    if (group) group->settledLast = std::max(group->settledLast, item.last);
    else m_dPortsSettled = std::max(m_dPortsSettled, item.last);
    return;
  }
  seq.ahead = m_ahead.size();
  m_ahead.push_back({item.first, item.last, item.tick, record, sequence, before});
  if (m_ahead.size() >= 2 * m_nAheadPruned + 1024) PruneAhead();
}

void CItemGroups::PruneAhead() {
  // Those the data caught up with since are settled in their groups.
  std::erase_if(m_ahead, [&](const SAhead& a) {
    if (FarAhead(a.first, a.tick, m_dDataReach, m_dDataLength)) return false;
    if (a.IsPort()) {
      m_dPortsSettled = std::max(m_dPortsSettled, a.last);
      return true;
    }
    auto in = std::lower_bound(m_groups.begin(), m_groups.end(), a.first,
                               [](const SGroup& g, double t) { return g.last < t; });
    if (in != m_groups.end() && in->first <= a.first) in->settledLast = std::max(in->settledLast, a.last);
    return true;
  });
  m_nAheadPruned = m_ahead.size();
  if (m_ahead.size() > kMaxAheadEvents) {
    m_bAheadOverflow = true;
    std::vector<SAhead>().swap(m_ahead);
    m_sequences.clear();
    return;
  }
  // The last events of their channels moved in m_ahead.
  for (auto& [key, seq] : m_sequences) seq.ahead = SIZE_MAX;
  for (size_t i = 0; i < m_ahead.size(); ++i)
    if (m_ahead[i].after < 0.0) m_sequences[m_ahead[i].sequence].ahead = i;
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
  if (!span.bounded || m_bAheadOverflow) return span;

  // The continuous data of the groups taken: how far they reach, and the
  // last record that holds some.
  double reach = -1.0, length = 0.0, settled = -1.0;
  int64_t lastDataRecord = -1;
  for (const SGroup& g : m_groups) {
    if (g.records < needed) continue;
    if (g.dataLast > reach) {
      reach = g.dataLast;
      length = g.dataLength;
    }
    lastDataRecord = std::max(lastDataRecord, g.dataRecord);
    settled = std::max(settled, g.settledLast);
  }
  const double margin = DataSpanMargin(span.start, span.end);
  auto inSpan = [&](const SAhead& a) {
    if (a.IsPort()) return a.first <= span.end + margin;
    return std::any_of(m_groups.begin(), m_groups.end(),
                       [&](const SGroup& g) { return g.records >= needed && g.first <= a.first && a.last <= g.last; });
  };
  // Ahead of the data, with data written after it, and its channel's
  // events around it among the data.
  auto damaged = [&](const SAhead& a) {
    return reach >= 0.0 && a.record < lastDataRecord && FarAhead(a.first, a.tick, reach, length) &&
           a.before >= 0.0 && !FarAhead(a.before, a.tick, reach, length) &&
           (a.after < 0.0 || !FarAhead(a.after, a.tick, reach, length));
  };
  // Port items make no group: a span cut before a damaged event still
  // reaches the last one kept.
  double ports = m_dPortsSettled <= span.end + margin ? m_dPortsSettled : -1.0;
  for (const SAhead& a : m_ahead) {
    if (!inSpan(a) || damaged(a)) continue;
    settled = std::max(settled, a.last);
    if (a.IsPort()) ports = std::max(ports, a.last);
  }
  settled = std::max(settled, ports);
  double damagedFirst = -1.0;
  for (const SAhead& a : m_ahead)
    if (a.first > settled && inSpan(a) && damaged(a) && (damagedFirst < 0.0 || a.first < damagedFirst))
      damagedFirst = a.first;
  if (damagedFirst < 0.0) return span;
  span.end = settled;
  span.after = std::min(margin, (damagedFirst - settled) / 2.0);
  return span;
}

void CItemGroups::Join(SGroup& into, const SGroup& other) {
  into.last = std::max(into.last, other.last);
  into.records += other.records;
  if (other.dataLast > into.dataLast) {
    into.dataLast = other.dataLast;
    into.dataLength = other.dataLength;
  }
  into.dataRecord = std::max(into.dataRecord, other.dataRecord);
  into.settledLast = std::max(into.settledLast, other.settledLast);
}

void CItemGroups::JoinClosest() {
  size_t best = 0;
  for (size_t i = 1; i + 1 < m_groups.size(); ++i)
    if (m_groups[i + 1].first - m_groups[i].last < m_groups[best + 1].first - m_groups[best].last) best = i;
  Join(m_groups[best], m_groups[best + 1]);
  m_groups.erase(m_groups.begin() + std::ptrdiff_t(best) + 1);
}
