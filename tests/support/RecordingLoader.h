#pragma once

// Opens a map file the way the document does for tests: the 'h' record (when
// there is one), the records up to '0' by their links, then the board set's
// definition pass.

#include <cstdint>
#include <memory>
#include <string>

#include "recording/RecordFile.h"
#include "recording/SetBoards.h"

struct SLoadedRecording {
  std::unique_ptr<CRecordFile> file;
  std::unique_ptr<CSetBoards> boards;
  bool opened = false;      // a '0' record was found
  int boardCount = 0;       // result of ReadDefinitions
  int64_t dataOffset = -1;  // first data record
  int mapFormat = 1;
};

SLoadedRecording LoadRecording(const std::string& path, int windowWords = 32000);
