#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "display/AdapterSortedSegments.h"
#include "tests/support/PipeRecordBuilder.h"

// A sorted-segment adapter of one spike channel as the segmentation-results
// window makes it: reset, then parameters with the channel, rate and window.
struct SAdapterSpec {
  int channel = 10001;
  std::string name = "Sp1";
  double rateHz = 24000.0;
  double preMs = 0.0;
  double postMs = 1.5;
  // Clean amplitude numbers: AD -100..100 for -1..1, so one AD step is half a
  // pixel on a 100-pixel plot.
  bool cleanAmplitude = true;
  std::vector<int> counts = {};  // DisplaySpikesCount per unit, when given
  uint8_t eraseOldSpikes = 1;
};

inline std::unique_ptr<CAdapterSortedSegments> MakeSortedAdapter(const SAdapterSpec& spec = {}) {
  auto adapter = std::make_unique<CAdapterSortedSegments>();
  adapter->Reset();
  CAdapterSortedSegmentsParams params;
  params.ChannelID = spec.channel;
  params.ChannelName = spec.name;
  params.Samplingrate = spec.rateHz;
  params.DurationMinTime = spec.preMs;
  params.DurationMaxTime = spec.postMs;
  params.EraseOldSpikes = spec.eraseOldSpikes;
  if (spec.cleanAmplitude) {
    params.AmplitudeMinAD = -100;
    params.AmplitudeMaxAD = 100;
    params.AmplitudeMinValue = params.AmplitudeMinDisplay = -1.0;
    params.AmplitudeMaxValue = params.AmplitudeMaxDisplay = 1.0;
  }
  for (size_t u = 0; u < spec.counts.size() && u < 9; ++u) params.DisplaySpikesCount[u] = spec.counts[u];
  EXPECT_EQ(adapter->SetParams(&params), 0);
  return adapter;
}

// A segment of the unit whose samples all hold one value, stamped with its time.
inline pipebuild::Bytes Segment(int channel, uint8_t unit, uint32_t time, int16_t value = 0, size_t samples = 36) {
  return pipebuild::Data(static_cast<uint16_t>(channel), std::vector<int16_t>(samples, value), time, unit);
}

// Time stamp of a stored 'd' record (u32 at byte 8).
inline uint32_t TimeOf(const uint8_t* record) {
  return static_cast<uint32_t>(record[8] | record[9] << 8 | record[10] << 16) | static_cast<uint32_t>(record[11]) << 24;
}

// Time stamps of the kept segments of a unit, oldest first.
inline std::vector<uint32_t> KeptTimes(const CAdapterSegmented& adapter, int unit) {
  std::vector<uint32_t> times;
  for (int j = 0; j < adapter.UnitSegmentCount(unit); ++j) times.push_back(TimeOf(adapter.UnitRecord(unit, j)));
  return times;
}

inline std::vector<uint32_t> Range(uint32_t first, uint32_t last, uint32_t step = 1) {
  std::vector<uint32_t> values;
  for (uint32_t v = first; v <= last; v += step) values.push_back(v);
  return values;
}
