#pragma once

// IRecordingView: what an output reads of the recording it converts: its
// file, the header record's values, the board set (the channels and ports)
// and what the scan found, all read only. What a run changes in the
// recording (the rewind, the marks, the sound mode, the MATLAB export's
// channels) the document does when the recording pass is asked
// (IRecordingPass, RecordingChanges.h).

#include <array>
#include <cstdint>
#include <string>

#include "platform/FileCause.h"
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

// What reading the recording's end finds: the file's length, whether it
// ends in its end mark, and why its end could not be read (eCauseNone: it
// could).
struct SRecordingEnd {
  int64_t length = 0;
  bool closed = false;
  EFileCause readError = eCauseNone;
};

class IRecordingView {
 public:
  virtual const std::string& SourcePath() const = 0;
  // The recording's file (null when the document holds none).
  virtual const CRecordFile* RecordFile() const = 0;
  // Its end, read again now (a recording may grow while it is converted).
  virtual SRecordingEnd ReadEnd() const = 0;
  virtual const SRecordingHeader& Header() const = 0;
  virtual const CSetBoards* Boards() const = 0;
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
