/*
 * Works out a recording's span in master-clock samples. Each channel or port keeps one first/last
 * stamp pair, found through the slot cached in the channel or by a search, and Edge converts the
 * pairs through ToMaster only when Min or Max is read. When a channel's or port's rates change,
 * its old pair moves into m_earlier, merged with other pairs of the same rates, so stamps taken at
 * different rates are never combined. Engine stamps and the range given to Set count as they are.
 */
#include "recording/TimeRange.h"

#include <algorithm>

#include "recording/BoardBlockItems.h"
#include "recording/Channel.h"
#include "recording/ContinAnalog.h"
#include "recording/Port.h"

// Rounds to nearest and clamps: stamp 1000 at 10 kHz with a 40 kHz master gives 1000 / 10000 x
// 40000 + 0.5 = 4000.5, so 4000.
uint32_t CTimeRange::ToMaster(double stamp, float rateKHz, float masterKHz) {
  const double rate = double(rateKHz) * 1000.0;
  const double master = double(masterKHz) * 1000.0;
  return static_cast<uint32_t>(std::clamp(stamp / rate * master + 0.5, 0.0, double(UINT32_MAX)));
}

uint32_t CTimeRange::Edge(bool low, float masterKHz) const {
  uint32_t edge = low ? m_min : m_max;
  // An engine stamp counts from it to one past it, as a port's.
  if (m_engineFirst != kNone)
    edge = low ? std::min(edge, m_engineFirst) : std::max(edge, m_engineLast == kNone ? m_engineLast : m_engineLast + 1);
  // With masterKHz 0 each pair uses the master it was added with; otherwise every pair is taken at
  // masterKHz. The low edge reads first and the high edge reads last, which for stamped items is
  // already one past the last sample.
  for (const auto* stamps : {&m_channels, &m_ports, &m_earlier}) {
    for (const SChannelStamps& s : *stamps) {
      const float master = masterKHz > 0.0f ? masterKHz : s.masterKHz;
      edge = low ? std::min(edge, ToMaster(double(s.first), s.rateKHz, master))
                 : std::max(edge, ToMaster(double(s.last), s.rateKHz, master));
    }
  }
  return edge;
}

// Also drops engine stamps and every channel, port and earlier pair, so only min and max count
// until items are added again.
void CTimeRange::Set(uint32_t min, uint32_t max) {
  m_min = min;
  m_max = max;
  m_engineFirst = m_engineLast = kNone;
  m_channels.clear();
  m_ports.clear();
  m_earlier.clear();
}

void CTimeRange::AddPortItem(const CPort& port, const SMapWords& item, float masterKHz) {
  if (item.count < 3) return;
  const float rateKHz = port.EngineRateKHz();
  if (!(rateKHz > 0.0f)) return;
  const uint32_t t = maprec::ReadPortItem(item).timeStamp;
  // Ports have no cached slot, so each item searches m_ports linearly.
  for (SChannelStamps& stamps : m_ports) {
    if (stamps.channel != &port) continue;
    Widen(stamps, rateKHz, t, int64_t{t} + 1, masterKHz);
    return;
  }
  m_ports.push_back({&port, rateKHz, masterKHz, t, int64_t{t} + 1});
}

bool CTimeRange::AddRunningIndexItem(const AChannel& channel, int32_t count, float masterKHz) {
  const CContinAnalog* continuous = channel.AsContinuous();
  // Returning false hands the item back to AddItem, which reads its stamps. True means the item
  // was taken, even when a zero rate or no old block pieces leave the range as it was.
  if (!continuous || continuous->HasTimeStampedItems()) return false;
  if (channel.m_fRate <= 0.0f) return true;
  const CContinAnalog::SOldBlockPieces pieces = continuous->PeekOldBlockPieces(static_cast<uint32_t>(count));
  if (pieces.pieces == 0) return true;
  // As for stamped items: from the first sample to one past the last.
  if (!AddAtSlot(channel, channel.m_fRate, pieces.FirstIndex(), pieces.EndIndex(), masterKHz))
    AddOther(channel, channel.m_fRate, pieces.FirstIndex(), pieces.EndIndex(), masterKHz);
  return true;
}

void CTimeRange::AddOther(const AChannel& channel, float rateKHz, uint32_t first, int64_t last, float masterKHz) {
  // The search also refreshes the channel's cached slot, so its next item goes straight through
  // AddAtSlot.
  for (size_t k = 0; k < m_channels.size(); ++k) {
    SChannelStamps& stamps = m_channels[k];
    if (stamps.channel != &channel) continue;
    channel.m_nTimeRangeSlot = k;
    Widen(stamps, rateKHz, first, last, masterKHz);
    return;
  }
  channel.m_nTimeRangeSlot = m_channels.size();
  m_channels.push_back({&channel, rateKHz, masterKHz, first, last});
}

void CTimeRange::Widen(SChannelStamps& stamps, float rateKHz, uint32_t first, int64_t last, float masterKHz) {
  if (stamps.rateKHz == rateKHz && stamps.masterKHz == masterKHz) {
    stamps.first = std::min(stamps.first, first);
    stamps.last = std::max(stamps.last, last);
  } else {
    // A rate changed: what came before is converted at the old rates, kept
    // with the stamps of the same rates (as many as the rates met).
    KeepEarlier(stamps);
    stamps = {stamps.channel, rateKHz, masterKHz, first, last};
  }
}

void CTimeRange::KeepEarlier(const SChannelStamps& stamps) {
  // Pairs of several channels at one rate pair merge into one entry, since only their extremes
  // reach Edge.
  for (SChannelStamps& earlier : m_earlier) {
    if (earlier.rateKHz != stamps.rateKHz || earlier.masterKHz != stamps.masterKHz) continue;
    earlier.first = std::min(earlier.first, stamps.first);
    earlier.last = std::max(earlier.last, stamps.last);
    return;
  }
  m_earlier.push_back({nullptr, stamps.rateKHz, stamps.masterKHz, stamps.first, stamps.last});
}
