#pragma once

// Recordings for the writer-engine conversions and a read-back of any map
// file through the recording model's demultiplexer: what reaches the engine
// sink, per channel.

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/MapFileBuilder.h"

inline constexpr uint16_t kEngineItemSamples = 100;

// One board (MapFormat 3, recorded 2020-01-01 12:30:15): continuous A1 and
// A2 at 1 kHz with 100 samples per item, digital line D1 (every fifth
// block) and a mark every 50 blocks; `blocks` board blocks of 100 ms from
// firstTimeStamp, with a pause of pauseSamples after block pauseAfter.
mapbuild::CMapFileBuilder BuildEngineRecording(int blocks, uint16_t itemSamples = kEngineItemSamples,
                                               uint32_t firstTimeStamp = 1000, int pauseAfter = -1,
                                               uint32_t pauseSamples = 0);

// The records of a map file's data section in file order: type, the id at
// offset 4 (channel, board or mark channel), and for '8' marks the u64 time
// field, for '5' blocks the u32 in their last two words (an analog block's
// time stamp).
struct SDataRecord {
  char type;
  int16_t id;
  uint64_t value;
};
std::vector<SDataRecord> ListDataRecords(const std::string& path);

struct SCollectedData {
  std::map<uint16_t, std::map<uint32_t, int16_t>> samples;                 // continuous: time stamp -> sample
  std::map<uint16_t, std::vector<std::pair<uint32_t, uint16_t>>> events;  // one-word blocks
};

SCollectedData CollectBlocks(const std::string& path);
