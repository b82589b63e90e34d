#pragma once

#include <cstdint>
#include <vector>

#include "filters/Params.h"

// One spike channel of the tagging stage and the digital channels whose
// online detections give its spikes their units.
struct STaggingChannelOptions {
  static constexpr int kMaxDigitalChannels = 13;
  struct SDigitalChannel {
    uint16_t channel = 0;
    int32_t shiftMs = 0;  // whole ms
  };

  uint16_t spikeChannel = 0;
  SDigitalChannel digital[kMaxDigitalChannels] = {};
  int digitalCount = 0;
  double spikeShiftMs = 0;
  double frontEndValue = 0;  // filled by the front end; not read by the stage
  int created = 1;           // set by Create; not read by the stage
};

class CFilterOnLineToOffLineTaggingParams : public AParams {
 public:
  CFilterOnLineToOffLineTaggingParams() : AParams(eParamsOnLineToOffLineTagging) {}

  // Room for n entries, none used; 0 (1 when they cannot be allocated).
  int Create(uint16_t n);
  // Copies the entry into the next free one: 30 when all are used, 67 for
  // a digital count outside 0 to 13.
  int AddChannel(const STaggingChannelOptions& entry);
  // The first used entry of the spike channel, or null.
  const STaggingChannelOptions* FindChannel(uint16_t spikeChannel) const;
  // Used entry i, or null.
  const STaggingChannelOptions* GetEntry(int i) const;
  void Clear();
  void Copy(const CFilterOnLineToOffLineTaggingParams& source);

  int GetLastIndex() const { return m_nLastIndex; }
  int GetEntryCount() const { return m_nLastIndex + 1; }

 private:
  std::vector<STaggingChannelOptions> m_aEntries;
  uint16_t m_uCapacity = 0;
  int m_nLastIndex = -1;
};
