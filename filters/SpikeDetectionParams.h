#pragma once

#include <cstdint>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "filters/Params.h"

// Fields every channel entry of a detection stage begins with.
struct SDetectionChannelOptions {
  uint16_t sourceChannel = 0;  // a continuous channel
  uint16_t spikeChannel = 0;   // the new spike channel
  double frontEnd = 0;         // filled by the front end, not read by the stages
  int writeContinuous = 0;     // nonzero: the source's data is passed on as well
  std::string channelName;     // new name of the source's definitions
  std::string spikeName;       // name of the spike channel
};

// A channel passed on under a new name.
struct SPassChannelOptions {
  uint16_t channel = 0;
  int flag = 0;  // filled by the front end, not read by the stages
  std::string name;
};

// Samples in a time given in milliseconds: trunc(ms x 0.001 x rate). Counts
// beyond any recording stop at +-2^61 (so that a sum of two stays exact); a
// time that is not a number gives the negative limit, which every check refuses.
inline int64_t MsToSamples(double ms, double rate) {
  constexpr double kLimit = 2305843009213693952.0;  // 2^61
  const double samples = std::trunc(ms * 0.001 * rate);
  if (!(samples > -kLimit)) return -static_cast<int64_t>(kLimit);
  if (samples > kLimit) return static_cast<int64_t>(kLimit);
  return static_cast<int64_t>(samples);
}

// Channel and pass entries of a detection stage, with fixed capacities.
class CFilterSpikeDetectionParams : public AParams {
 public:
  using AParams::AParams;

  // 30 when the capacity is used up.
  int AddPassChannel(const SPassChannelOptions& entry);
  const SPassChannelOptions* FindPassChannel(uint16_t channel) const;
  bool GetPassChannel(SPassChannelOptions& out, int i) const;
  // The entry of a source channel seen through its common fields; null when none.
  virtual const SDetectionChannelOptions* FindChannelOptions(uint16_t channel) const = 0;
  virtual int GetChannelCapacity() const = 0;
  void SetReserved(int reserved) { m_nReserved = reserved; }
  int GetReserved() const { return m_nReserved; }

  std::string m_strText;  // free text, carried by Copy

 protected:
  void CreatePass(int capacity) {
    m_passes.clear();
    m_nPassCapacity = capacity;
  }

  int m_nReserved = 0;
  int m_nPassCapacity = 0;
  std::vector<SPassChannelOptions> m_passes;
};

// The parameters of a detection stage with its own channel entries.
template <class TEntry, int TypeId>
class TFilterSpikeDetectionParams : public CFilterSpikeDetectionParams {
 public:
  TFilterSpikeDetectionParams() : CFilterSpikeDetectionParams(TypeId) {}

  // Empties both arrays and sets their capacities.
  int Create(int channelCapacity, int passCapacity) {
    m_channels.clear();
    m_nChannelCapacity = channelCapacity;
    CreatePass(passCapacity);
    return 0;
  }
  void Clear() {
    Create(0, 0);
    m_nReserved = 0;
  }
  int AddChannel(const TEntry& entry) {
    if (static_cast<int>(m_channels.size()) >= m_nChannelCapacity) return 30;
    m_channels.push_back(entry);
    return 0;
  }
  const TEntry* FindChannel(uint16_t channel) const {
    for (const TEntry& e : m_channels)
      if (e.sourceChannel == channel) return &e;
    return nullptr;
  }
  const TEntry* FindSpikeChannel(uint16_t channel) const {
    for (const TEntry& e : m_channels)
      if (e.spikeChannel == channel) return &e;
    return nullptr;
  }
  TEntry* FindSpikeChannel(uint16_t channel) {
    return const_cast<TEntry*>(std::as_const(*this).FindSpikeChannel(channel));
  }
  bool GetChannel(TEntry& out, int i) const {
    if (i < 0 || i >= static_cast<int>(m_channels.size())) return false;
    out = m_channels[static_cast<size_t>(i)];
    return true;
  }
  int GetChannelCount() const { return static_cast<int>(m_channels.size()); }
  const std::vector<TEntry>& Channels() const { return m_channels; }
  void Copy(const TFilterSpikeDetectionParams& source) { *this = source; }

  const SDetectionChannelOptions* FindChannelOptions(uint16_t channel) const override { return FindChannel(channel); }
  int GetChannelCapacity() const override { return m_nChannelCapacity; }

 private:
  int m_nChannelCapacity = 0;
  std::vector<TEntry> m_channels;
};
