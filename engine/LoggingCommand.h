#pragma once

#include <cstdint>

// Commands of the saving state machine, queued with their time stamps in the
// engine's commands FIFO.
enum ELoggingCommand : int32_t {
  NoCommand = -1,
  StopClose = 0,
  StartOpen = 1,
  Overwrite = 2,
  Start = 3,
  Stop = 4,
  Open = 5,
  Close = 6,
  StartAcquisition = 7,
  StopAcquisition = 8,
  EnableSaving = 9,
  DisableSaving = 10,
  ChangeDirectory = 11,
};

// "NoCommand" for -1, the command's name for 0 to 11, "Unknown" otherwise.
const char* GetLoggingCommandName(int32_t command);
