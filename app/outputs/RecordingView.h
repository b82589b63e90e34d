#pragma once

// IRecordingView: what an output reads of the recording it converts: its
// file, the header record's values, the board set (the channels and ports,
// which the outputs fill with what they export) and what the scan found.
// Nothing here changes the document.

#include <array>
#include <cstdint>
#include <string>

#include "recording/BlockOutputs.h"

class CRecordFile;
class CSetBoards;

// The header record's values ('h'); -1 times and erase rows when it has none.
struct SRecordingHeader {
  bool read = false;
  uint16_t appVersion = 0;
  int32_t mapFormat = 1;
  std::string program;
  std::array<uint8_t, 4> time{};  // hour, minute, second, hundredths
  std::array<uint8_t, 4> date{};  // day, month, year (u16)
  uint16_t weekday = 0;
  double startTime = -1.0;
  double endTime = -1.0;
  int32_t eraseRows = -1;

  uint16_t Year() const { return static_cast<uint16_t>(date[2] | (date[3] << 8)); }
};

class IRecordingView {
 public:
  virtual const std::string& SourcePath() const = 0;
  // The recording's file (null when the document holds none).
  virtual CRecordFile* RecordFile() const = 0;
  virtual const SRecordingHeader& Header() const = 0;
  virtual CSetBoards* Boards() const = 0;
  // Each channel's number and first time stamp, as the scan found them.
  virtual const CScanTable& ChannelTable() const = 0;
  // The highest rate of the recording's channels, kHz.
  virtual float MaxRateKHz() const = 0;
  // Where the data records start.
  virtual int64_t DataStart() const = 0;

 protected:
  ~IRecordingView() = default;
};

// Channels and ports of the boards; those selected for export.
int CountChannelsAndPorts(const CSetBoards* boards);
int CountExportedItems(const CSetBoards& boards);
// Clears the marks every channel of the boards has gathered.
void ClearChannelMarks(const CSetBoards* boards);
