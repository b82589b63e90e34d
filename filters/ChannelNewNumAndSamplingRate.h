#pragma once

#include <cmath>
#include <cstdint>
#include <map>

class IPipe;

// Where one channel of one merge input goes in the merged recording: its new
// number, its rate and its time shift.
struct ChannelNewNumAndSamplingRate {
  ChannelNewNumAndSamplingRate() = default;
  // Rate in kHz, shift in ms; the shift is rounded to whole samples away
  // from zero at half a sample.
  // A shift that is no whole int of samples (ShiftFits false) counts as 0.
  ChannelNewNumAndSamplingRate(uint16_t newNumber, double rateKHz, double shiftMs)
      : m_uNewNumber(newNumber), m_dSamplingRate(rateKHz), m_dShift(shiftMs) {
    if (!ShiftFits(rateKHz, shiftMs)) return;
    const double samples = ShiftSamples(rateKHz, shiftMs);
    m_nShiftSamples = static_cast<int>(shiftMs < 0 ? -samples : samples);
  }

  // The shift in samples fits an int.
  static bool ShiftFits(double rateKHz, double shiftMs) {
    const double samples = ShiftSamples(rateKHz, shiftMs);
    return samples >= 0 && samples <= 2147483647.0;
  }

  uint16_t m_uNewNumber = 0;
  uint32_t m_uLastTimeStamp = 0;  // shifted position of the last sample written (filled by the merger)
  uint16_t m_uLastOverflows = 0;
  double m_dSamplingRate = 0;  // kHz
  double m_dShift = 0;         // ms
  int m_nShiftSamples = 0;

 private:
  static double ShiftSamples(double rateKHz, double shiftMs) { return std::trunc(std::fabs(shiftMs) * rateKHz + 0.5); }
};

// One merge input's channels by their number in that input.
using CMergeChannelMap = std::map<uint16_t, ChannelNewNumAndSamplingRate>;
// The channel maps of every merge input, by the input's pipe.
using CMergeChannelMaps = std::map<IPipe*, CMergeChannelMap>;
