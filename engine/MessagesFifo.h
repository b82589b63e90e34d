#pragma once

#include <cstdint>

#include "engine/EngineFifo.h"

// Stream messages of the boards: each element one board-block item (an i16
// code and its words, at most 12 bytes) with its board and engine time
// stamp: u32 time stamp, i16 board, i16 size in bytes, 12 item bytes.
// Written as '7' board blocks of one item each.
class CMessagesFifo : public CEngineFifo {
 public:
  static constexpr int32_t kElementBytes = 20;
  static constexpr uint32_t kMaxItemBytes = 12;

  explicit CMessagesFifo(uint32_t maxMessages);

  void Reset() override;
  int Create() override;
  // Queues the item of size bytes for board id at the engine time stamp. An
  // item longer than 12 bytes is refused with eNoEnoughSpaceInBuffer, an odd
  // size (items are words) with eInvalidFormat, a missing item with
  // eNullPointer, a FIFO without buffer gives eNotCreated. A message older
  // than the last one queued gets an error trace line and is queued.
  SStatus SetData(int32_t id, const void* data, uint32_t count, uint32_t timeStamp, uint8_t unit) override;
  // id = the board, count = the size in bytes; returns the item.
  void* GetBlockAt(int32_t index, uint32_t* id, uint32_t* count, uint32_t* timeStamp, uint8_t* unit) override;
  // Writes the messages from from to to (engine clock), one '7' record each;
  // stale ones are dropped with a log trace line. The gate is not used.
  SStatus WriteGatedWindow(uint32_t from, uint32_t to, SOutputSlot* slots, uint32_t slotCount, CChannelFifo* gate,
                           double masterRate) override;
  void Dump() override;

 protected:
  using CEngineFifo::SetData;

  uint32_t m_dwMaxMessages;
  uint32_t m_uLastReceivedTS = 0;
};
