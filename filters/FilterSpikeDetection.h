#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "filters/ChannelsHandler.h"
#include "filters/Filter.h"
#include "filters/PipeRecords.h"
#include "filters/SpikeDetectionParams.h"

// Base of the spike-detection stages. Routes every record: definitions are
// renamed and passed; a configured continuous channel's 'C' definition also
// announces its spike channel with an 'L' definition and gets a FIFO; its data
// goes to the FIFO instead of downstream; a recording's stop record resets the
// FIFOs; compact digital definitions ('T') pass as they are; 'S' and
// unknown records are dropped.
class CFilterSpikeDetection : public CFilter, public CChannelsHandler {
 public:
  ~CFilterSpikeDetection() override = default;

  int Close() override;
  int ProcessRecord() override;
  virtual void ResetChannels();
  // The first channel refused for detection (its stored error says why); 0 when none.
  uint16_t GetRefusedChannel() const { return m_uRefusedChannel; }

 protected:
  virtual const CFilterSpikeDetectionParams& GetParams() const = 0;
  // Writes the spike channel's 'L' definition (into out) and makes the FIFO
  // of a configured source channel from its 'C' record. Returns a nonzero
  // status, with nothing made, when the channel cannot be detected on.
  virtual int CreateChannel(const SDetectionChannelOptions& entry, const uint8_t* definition, piperec::Bytes& spikeDefinition,
                            std::unique_ptr<CChannelDetectionFifo>& fifo) = 0;
  // A block of a configured source channel that has a FIFO.
  virtual void AddChannelData(CChannelDetectionFifo& fifo, const int16_t* samples, uint32_t n, uint32_t timeStamp,
                              uint16_t overflows) = 0;
  // Calls add (samples, n, time stamp) for each piece of at most b samples.
  template <class F>
  static void ForEachBlock(uint32_t b, const int16_t* samples, uint32_t n, uint32_t timeStamp, F&& add) {
    for (uint32_t done = 0; b > 0 && done < n; done += b) add(samples + done, std::min(b, n - done), timeStamp + done);
  }
  // A 'd' record of another channel; written on by default.
  virtual int OnOtherData() { return PassCurrentRecord(); }
  // A digital definition as it arrived, before it is renamed and written.
  virtual void OnDigitalDefinition(const uint8_t*) {}
  // Sets the record's name to the entry's or pass entry's (at most 29
  // characters, terminated); false when the channel has neither.
  bool ReplaceName(piperec::Bytes& record) const;

  // Builds the common fields of a spike channel's 'L' definition.
  static void BuildSpikeDefinition(piperec::Bytes& out, const SDetectionChannelOptions& entry,
                                   const uint8_t* continuous, const piperec::SLevelTail& tail);

 private:
  int ProcessContinuousDefinition();
  int ProcessSystemRecord();
  int ProcessData();

  piperec::Bytes m_record;
  piperec::Bytes m_pendingDefinition;  // a spike 'L' the output had no room for yet
  std::vector<int16_t> m_staging;      // samples of a record split across input blocks
  uint16_t m_uRefusedChannel = 0;
};
