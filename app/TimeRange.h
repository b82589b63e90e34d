#pragma once

// The recording's time range in master-clock samples, taken from channel
// items. A stamp at a channel's rate maps to master samples by a function
// that never decreases as the stamp grows, so each channel keeps only its
// lowest first and highest last stamp and converts them when the range is
// read: the same range as converting every item, without the divisions.

#include <cstdint>
#include <vector>

#include "recording/Channel.h"

class CTimeRange {
 public:
  // One item of the channel: the stamps of its first and last sample at the
  // channel's rate (rateKHz), with the master clock at masterKHz; both rates
  // above zero.
  void Add(const AChannel& channel, float rateKHz, uint32_t first, int64_t last, float masterKHz) {
    if (channel.m_nTimeRangeSlot < m_channels.size()) {
      SChannelStamps& stamps = m_channels[channel.m_nTimeRangeSlot];
      if (stamps.channel == &channel && stamps.rateKHz == rateKHz && stamps.masterKHz == masterKHz) {
        if (first < stamps.first) stamps.first = first;
        if (last > stamps.last) stamps.last = last;
        return;
      }
    }
    AddOther(channel, rateKHz, first, last, masterKHz);
  }

  // The range so far; Min() > Max() while nothing was added.
  uint32_t Min() const;
  uint32_t Max() const;
  // Starts again from this range.
  void Set(uint32_t min, uint32_t max);

  // A stamp at rateKHz in master samples, rounded and held to 0..UINT32_MAX.
  static uint32_t ToMaster(double stamp, float rateKHz, float masterKHz);

 private:
  struct SChannelStamps {
    const AChannel* channel;
    float rateKHz;
    float masterKHz;
    uint32_t first;
    int64_t last;
  };
  // Add() for a channel not at its slot, new, or at other rates.
  void AddOther(const AChannel& channel, float rateKHz, uint32_t first, int64_t last, float masterKHz);
  // Folds the channel's stamps into m_min and m_max.
  void Fold(const SChannelStamps& stamps);

  uint32_t m_min = UINT32_MAX;
  uint32_t m_max = 0;
  std::vector<SChannelStamps> m_channels;
};
