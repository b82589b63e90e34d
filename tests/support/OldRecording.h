#pragma once

// A recording of the oldest forms: old board and digital layouts, one port,
// continuous blocks without time stamps that the reader places by a running
// sample index, and an erase inside a block. Every reader of map files must
// place its samples where the text conversion does.

#include <cstdint>
#include <map>
#include <ostream>

#include "tests/support/MapFileBuilder.h"

namespace oldrec {

inline constexpr uint16_t kContinuous = 10001;  // "A1"
inline constexpr uint16_t kDigital = 11001;     // "D1"
inline constexpr uint16_t kPort = 12000;        // "P0"
inline constexpr float kRateKHz = 20.0f;        // every channel
inline constexpr int kBlockSamples = 500;       // 25 ms segments at 20 kHz
inline constexpr int kBlocks = 20;
// Erased samples, announced before the block they fall into (block 7, which
// starts at 3500): its first 200 samples go before them, the rest after.
inline constexpr int kEraseBlock = 7;
inline constexpr uint32_t kEraseFirst = 3700, kEraseLast = 3899;
inline constexpr uint32_t kErased = kEraseLast - kEraseFirst + 1;

// Sample k of the continuous channel, in file order.
inline int16_t SampleAt(int k) { return static_cast<int16_t>(k * 37 % 2001 - 1000); }

// The running index of the k-th sample in file order.
inline uint32_t IndexOf(int k) { return uint32_t(k) < kEraseFirst ? uint32_t(k) : uint32_t(k) + kErased; }

// Every continuous sample of a recording of that many blocks at its running index.
std::map<uint32_t, int16_t> PlacedSamples(int blocks = kBlocks);

// Events after the data: the last digital item, the last port item, or
// both, stamped that many samples past the data's end (0: where it was),
// and the header's end time half a block past the last sample (a recording
// stopped within a block writes no part of it).
struct SLateEvents {
  uint32_t digital = 0;
  uint32_t port = 0;
  bool portRecord = false;  // the port item in a channel record ('5') of its own after its block
  bool Any() const { return digital != 0 || port != 0; }
};
inline constexpr uint32_t kLateHeaderEnd = kBlockSamples / 2;

// The digital items (value by time stamp) and the port items (value by time stamp).
std::map<uint32_t, int16_t> DigitalItems(int blocks = kBlocks, SLateEvents late = {});
std::map<uint32_t, int16_t> PortItems(int blocks = kBlocks, SLateEvents late = {});

// The two old forms: no header record (MapFormat 1, application version 0),
// or one of application version 8 and MapFormat 3.
struct SOldForm {
  const char* name;
  bool header;
  uint16_t itemLengthField;  // means nothing for these blocks; above 252 it once chose the pipeline
};
inline constexpr SOldForm kOldForms[] = {{"NoHeader", false, 66}, {"Version8", true, 1002}};
inline void PrintTo(const SOldForm& form, std::ostream* out) { *out << form.name; }

// Old board and digital layouts, one port; digital and port items every
// fifth block (from block 2), the port item one sample after the digital one.
// lastBlockAlone: the last block in a channel record ('5') of its own, which
// the reader places by the running index too (and no export window cuts).
mapbuild::CMapFileBuilder OldRecording(int blocks = kBlocks, const SOldForm& form = kOldForms[0],
                                       bool lastBlockAlone = false, SLateEvents late = {});

}  // namespace oldrec
