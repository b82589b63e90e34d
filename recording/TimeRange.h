#pragma once

// The recording's time range in master-clock samples, taken from channel
// and port items. A stamp at a channel's rate maps to master samples by a
// function that never decreases as the stamp grows, so each channel (and
// port) keeps only its lowest first and highest last stamp and converts them
// when the range is read: the same range as converting every item, without
// the divisions.

#include <cstdint>
#include <vector>

#include "platform/LeBytes.h"
#include "recording/Channel.h"
#include "recording/RecordView.h"

class CPort;

class CTimeRange {
 public:
  // One channel item of count words at the channel's own rate: samples
  // followed by the last sample's two-word stamp, or, for a digital input,
  // the stamp first. Items under two words, items with damaged stamps and
  // channels without a rate do not count.
  void AddItem(const AChannel& channel, int32_t count, const uint8_t* item, float masterKHz) {
    // Items with damaged stamps are read by no reader: they widen no range.
    if (count < 2 || channel.HasDamagedStamp(SMapWords{item, static_cast<uint32_t>(count)})) return;
    if (channel.IsAnalog() && AddRunningIndexItem(channel, count, masterKHz)) return;
    const bool digitalInput = !channel.m_nAnalog && channel.m_nInput != 0;
    const uint32_t t = digitalInput ? le::GetU32(item, 0) : le::GetU32(item, size_t(count - 2) * 2);
    const int64_t last = int64_t{t} + count - 2;
    // A slot's rate is above zero: a channel found at its slot has a rate.
    if (AddAtSlot(channel, channel.m_fRate, t, last, masterKHz) || channel.m_fRate <= 0.0f) return;
    AddOther(channel, channel.m_fRate, t, last, masterKHz);
  }

  // One port item (value, two-word stamp), its stamp counted at the rate
  // the writer engine counts the port's at (CPort::EngineRateKHz): from it
  // to one past it, as a digital channel's. Items under three words and
  // ports without a rate do not count.
  void AddPortItem(const CPort& port, const SMapWords& item, float masterKHz);

  // A stamp the writer engine keeps in its own clock (a stream record's):
  // it counts as it is in every master.
  void AddEngineStamp(uint32_t stamp) {
    if (stamp < m_engineFirst) m_engineFirst = stamp;
    if (stamp > m_engineLast || m_engineLast == kNone) m_engineLast = stamp;
  }

  // The range so far, in samples of the masters the items were added with;
  // Min() > Max() while nothing was added.
  uint32_t Min() const { return Edge(true, 0.0f); }
  uint32_t Max() const { return Edge(false, 0.0f); }
  // The same in samples of a master at masterKHz (the writer engine's).
  uint32_t Min(float masterKHz) const { return Edge(true, masterKHz); }
  uint32_t Max(float masterKHz) const { return Edge(false, masterKHz); }
  // Starts again from this range (in samples of any master).
  void Set(uint32_t min, uint32_t max);

  // A stamp at rateKHz in master samples, rounded and held to 0..UINT32_MAX.
  static uint32_t ToMaster(double stamp, float rateKHz, float masterKHz);

 private:
  struct SChannelStamps {
    const void* channel;  // the AChannel, or the CPort
    float rateKHz;
    float masterKHz;
    uint32_t first;
    int64_t last;
  };
  // Adds the stamps of an item's first and last sample at the channel's rate
  // (rateKHz, above zero), with the master clock at masterKHz, for a channel
  // found at its slot with the same rates; false when it is not.
  bool AddAtSlot(const AChannel& channel, float rateKHz, uint32_t first, int64_t last, float masterKHz) {
    if (channel.m_nTimeRangeSlot >= m_channels.size()) return false;
    SChannelStamps& stamps = m_channels[channel.m_nTimeRangeSlot];
    if (stamps.channel != &channel || stamps.rateKHz != rateKHz || stamps.masterKHz != masterKHz) return false;
    if (first < stamps.first) stamps.first = first;
    if (last > stamps.last) stamps.last = last;
    return true;
  }
  // An old file's continuous block has no stamp: it counts where the
  // channel's running index places it next. False for any other item.
  bool AddRunningIndexItem(const AChannel& channel, int32_t count, float masterKHz);
  // The same for a channel not at its slot, new, or at other rates.
  void AddOther(const AChannel& channel, float rateKHz, uint32_t first, int64_t last, float masterKHz);
  // Widens a channel's or port's stamps, or, at other rates, keeps them
  // aside and starts them again.
  void Widen(SChannelStamps& stamps, float rateKHz, uint32_t first, int64_t last, float masterKHz);
  // Keeps stamps at the rates they were taken at (SChannelStamps::channel null).
  void KeepEarlier(const SChannelStamps& stamps);
  // The lowest first (low) or highest last stamp in master samples at
  // masterKHz (0: at each item's own master).
  uint32_t Edge(bool low, float masterKHz) const;

  static constexpr uint32_t kNone = UINT32_MAX;
  uint32_t m_engineFirst = kNone;  // engine stamps (kNone: none)
  uint32_t m_engineLast = kNone;
  uint32_t m_min = UINT32_MAX;
  uint32_t m_max = 0;
  std::vector<SChannelStamps> m_channels;
  std::vector<SChannelStamps> m_ports;
  std::vector<SChannelStamps> m_earlier;  // stamps taken before a channel's or port's rates changed
};
