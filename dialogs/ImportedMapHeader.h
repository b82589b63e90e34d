#pragma once

// The definition records of a map file made from a MATLAB import: one board
// of continuous channels, one group holding them all. Every record's link
// (offset 4) is the offset of the record after it.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/FileSerializable.h"
#include "recording/MapRecords.h"

struct SImportedMapChannel {
  uint16_t number = 0;  // 10001 + the channel's index
  double rateKHz = 0.0;
  int blockSize = 0;  // samples per data record
};

struct SImportedMapHeader {
  std::vector<SImportedMapChannel> channels;
  double startTime = 0.0;              // s, earliest start of the channels
  double endTime = 0.0;                // s, latest end
  maprec::SWindowPlacement placement;  // of the main window
  SHeaderDate date;
  SHeaderTime time;
};

// The records 'h', '0', '1', a '2' per channel, '3' and a '4' per channel,
// written from file offset 0.
std::vector<uint8_t> BuildImportedMapHeader(const SImportedMapHeader& header);

// Name of channel records and subgroups: "CH_<number>".
std::string ImportedChannelName(uint16_t number);

// Offset of the start time, end time and erase rows of the 'h' record.
inline constexpr uint32_t kHeaderTimesOffset = 20;
