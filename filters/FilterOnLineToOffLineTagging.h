#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "filters/ChannelDetectionFifo.h"
#include "filters/ChannelsHandler.h"
#include "filters/Filter.h"
#include "filters/OnLineToOffLineTaggingParams.h"
#include "filters/PipeRecords.h"

// Gives the spikes found offline on a spike channel ('L' channel data) the
// unit of the online detection that the acquisition system recorded at the
// same time on a mapped digital channel: a digital event within the tolerance
// (five samples of the spike channel, at least 0.5 ms, after both shifts)
// writes the digital channel's unit into the spike's Unit byte. Spikes are
// held back until a data record ends 1000 ms of data time after them, so that
// late events still match, and then written on with their unit (0 when none
// matched); a recording's stop record writes every held spike at once. Per
// spike channel the stage reports how many spikes it wrote, how many matched
// each digital channel and how many stayed unsorted ('M' 5).
//
// Once a record's effects (a spike held, an event noted) have happened it is
// never offered again: writes that find the output full are taken up on the
// next record or call.
class CFilterOnLineToOffLineTagging : public CFilter, public CChannelsHandler {
 public:
  static constexpr double kHoldBackMs = 1000.0;
  static constexpr uint8_t kReleasedTag = 20;

  ~CFilterOnLineToOffLineTagging() override { Close(); }

  // -2 for null, 51 for parameters of another kind (both stored).
  int Init(AParams* params) override;
  int Close() override;
  // The statistics records, then the input's records.
  int Process() override;
  int ProcessRecord() override;

  // Tolerance in ms of a spike channel at rate Hz.
  static double Tolerance(double rate);
  // 1-based position of the digital channel in the first entry listing it; 0 when none does.
  int FindUnit(uint16_t digital) const;

 private:
  int ProcessDefinition(char type);
  int ProcessSystemRecord();
  int ProcessData();
  // Matches the newest spike of the entry's channel against digital channel i of the entry.
  void SearchEvents(CChannelSegmentedDetectionFifo& spikes, const STaggingChannelOptions& entry, int i);
  // Matches the newest event of the digital channel against the spikes of its spike channel.
  void SearchSpikes(CChannelDigitalDetectionFifo& events, uint16_t digital);
  bool Matches(double spikeMs, double eventMs, const STaggingChannelOptions& entry, int i, double tolerance) const;

  // Writes on every held spike whose last sample lies 1000 ms or more
  // before now (ms); every held spike when all is set. 55 when the output is full.
  int ReleaseSpikes(double now, bool all);
  int ReleaseSpikesOf(CChannelSegmentedDetectionFifo& fifo, uint16_t channel, double rate, double now, bool all);
  int ReleaseElement(CChannelSegmentedDetectionFifo& fifo, int i, uint16_t channel);
  // Writes the statistics records of every entry whose spike channel has
  // passed its definition; stops at the first refused write.
  int WriteStatistics();
  // "" while the entry's spike channel has not been defined.
  std::string StatisticsText(const STaggingChannelOptions& entry);

  double RateOf(uint16_t channel) const;
  CChannelSegmentedDetectionFifo* SpikeFifo(uint16_t channel);
  CChannelDigitalDetectionFifo* DigitalFifo(uint16_t channel);
  // Samples of the current data record, whole or reassembled (consumed).
  int ReadSamples(std::vector<int16_t>& out);
  // The first sample of the current data record, without consuming it.
  int16_t FirstSample() const;

  CFilterOnLineToOffLineTaggingParams m_Params;
  std::unordered_map<uint16_t, uint16_t> m_digitalMap;  // digital channel -> its spike channel
  std::unordered_map<uint16_t, double> m_rates;         // channel -> sampling rate (Hz)
  std::vector<int16_t> m_samples;
  piperec::Bytes m_record;
  bool m_bStopReleased = false;  // the current stop record's spikes and statistics are out
  // Spike channels of entries without digital channels pass untouched; their
  // spikes are only counted.
  struct SPassedSpikes {
    std::string name;
    int count = 0;
  };
  std::unordered_map<uint16_t, SPassedSpikes> m_passedSpikes;
};
