#pragma once

#include <cstdint>

#include "engine/EngineFifo.h"
#include "engine/LoggingCommand.h"

// Time-stamped commands of the saving state machine: each entry a u32 engine
// time stamp and an i32 ELoggingCommand. Never written to a file; a full
// FIFO loses its oldest command.
class CCommandsFifo : public CEngineFifo {
 public:
  static constexpr int32_t kEntryBytes = 8;

  explicit CCommandsFifo(uint32_t maxCommands);

  int Create() override;
  // Does nothing; commands enter through AddCommand.
  uint8_t* Push(const void* element) override;
  // Appends (time stamp, command) and returns the stored entry; null when
  // the FIFO has no buffer.
  void* AddCommand(uint32_t timeStamp, int32_t command) override;
  // Removes the oldest entry and hands out its fields; null, with the
  // outputs untouched, when the FIFO is empty.
  void* PopCommand(uint32_t* timeStamp, int32_t* command) override;
  // Entry i counted from the oldest, kept; null when there is none.
  void* GetCommandAt(int32_t index, uint32_t* timeStamp, int32_t* command) override;
  void Dump() override;

 protected:
  uint32_t m_dwMaxCommands;
};
