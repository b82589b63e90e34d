#pragma once

// An .mpx recording whose compact digital channel ('S') has events inside
// its board blocks, as the acquisition system writes them: one board with
// the continuous channel 10001 "Elec1" and the compact digital channel 11999
// "Events", both at 20 kHz. Each board block holds one item of 10001 and,
// in two blocks out of three, events of 11999 (a time stamp and a value),
// one of them before the continuous item; one more event comes alone in a
// channel record ('5') between two board blocks. The builder keeps what a
// reader must find, sample by sample and event by event.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tests/support/MapFileBuilder.h"

namespace compactrec {

inline constexpr uint16_t kContinuous = 10001;
inline constexpr uint16_t kCompact = 11999;
inline constexpr float kRateKHz = 20.0f;
inline constexpr const char* kContinuousName = "Elec1";
inline constexpr const char* kCompactName = "Events";

struct SEvent {
  uint32_t timeStamp;
  int16_t value;
  bool operator==(const SEvent&) const = default;
};

struct SCompactSpec {
  int blocks = 12;
  uint16_t itemSamples = 300;  // samples of 10001 per board block
  uint32_t firstTimeStamp = 0;
  int valueBase = 0;           // sample at time stamp t: valueBase + t % 4000 - 2000
  bool compact = true;         // false: the same recording without channel 11999
};

struct SCompactRecording {
  mapbuild::CMapFileBuilder file;
  std::map<uint32_t, int16_t> samples;  // of 10001: time stamp -> value
  std::vector<SEvent> events;           // of 11999, in time order
};

SCompactRecording BuildCompactRecording(const SCompactSpec& spec = {});

}  // namespace compactrec
