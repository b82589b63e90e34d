#pragma once

// One table of recordings that every reader of map files must read alike,
// by the record reader's rules: definitions followed through their links
// (a 'V' record of an .mpx that links over padding, definitions linked over
// gaps), records of the data section that readers step over, old layouts of
// MapFormat 1 and 2 (and an 'S' letter where they have no compact digital
// records), and damage in the data section: damaged records passed over at
// the next sound board block (and bytes that only look like one), records
// of no known type or board, stamps damaged outside the recording or onto
// samples already read. Each row says which blocks every reader keeps and
// the loss every reader reports.
//
// Each recording has one board with the continuous channel 10001 (20 kHz,
// items of 10 samples and a time stamp), the digital channel 11001, one port
// and board data blocks with one item of 10001 each. The digital channel and
// the port count time at 1 kHz.

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "recording/DataLoss.h"
#include "tests/support/MapFileBuilder.h"

namespace walkfiles {

inline constexpr uint16_t kContinuous = 10001;
inline constexpr uint16_t kDigital = 11001;
inline constexpr uint16_t kCompact = 11999;  // in the .mpx only
inline constexpr uint16_t kPortCode = 12000;  // the code the reader gives the port, whatever its record says
inline constexpr int kItemSamples = 10;
inline constexpr float kRateKHz = 20.0f;

struct SWalkRecording {
  std::string name;       // what the file shows
  std::string extension;  // ".map" or ".mpx"
  mapbuild::CMapFileBuilder file;
  int mapFormat = 3;
  uint16_t portWord = 0;         // the u16 at offset 8 of the port record
  bool compact = false;          // defines kCompact ('S')
  bool stream = false;           // holds stream event records ('E'): the text gives a stream file too
  std::vector<uint32_t> stamps;  // time stamps of the items of 10001 a reader delivers, in order
  // The port and digital items a reader delivers (code, time stamp), in file order.
  std::vector<std::pair<uint16_t, uint32_t>> events;
  // The erase items a reader keeps (first and last stamp), in file order.
  std::vector<std::pair<uint32_t, int32_t>> erases;
  EDataLoss loss = EDataLoss::eNone;  // what every reader reports lost
  // Where a merge places the recording from and to: the stamps of its first
  // and last sample, the header's times when its first or last blocks were
  // lost (0: those of the blocks kept).
  uint32_t placedFrom = 0;
  uint32_t placedTo = 0;
  // The same recording before it was damaged (for damaged rows).
  mapbuild::CMapFileBuilder clean;

  // A damaged record was met: the document asks whether to go on.
  bool Asks() const { return loss == EDataLoss::eSkipped; }
  uint32_t PlacedFrom() const { return placedFrom ? placedFrom : stamps.front(); }
  uint32_t PlacedTo() const { return placedTo ? placedTo : stamps.back() + kItemSamples - 1; }
};

std::vector<SWalkRecording> WalkRecordings();

// The samples of the item of kContinuous stamped stamp.
std::vector<int16_t> Samples(uint32_t stamp);
// The samples of kContinuous's items stamped so, by sample index; shift is
// taken off every value (the bits a format drops).
std::map<int64_t, int16_t> SampleCells(const std::vector<uint32_t>& stamps, int shift = 0);
// The same of the items every reader keeps, by sample index from the
// recording's start (PlacedFrom): where a file that counts its time from
// the recording's start puts them.
std::map<int64_t, int16_t> SampleCellsFromStart(const SWalkRecording& recording, int shift = 0);

// Saves the recording as <folder>/<name><extension>; its path.
std::string SaveWalkRecording(const SWalkRecording& recording, const std::string& folder, const std::string& name);

}  // namespace walkfiles
