#pragma once

#include <cstdint>

#include "engine/EngineFifo.h"

// User marks: each element one 14-byte '8' record (u16 length 14, '8',
// sub-byte, i16 channel, 64-bit time field holding the engine time stamp).
// Written unchanged except for the time field, which becomes the mark's time
// in milliseconds on the engine clock.
class CMarksChannelFifo : public CEngineFifo {
 public:
  static constexpr int32_t kMarkBytes = 14;

  CMarksChannelFifo(uint32_t maxMarks, double samplingRate);

  int Create() override;
  // Queues a copy of the record. A null record or a FIFO without buffer gives
  // eNotCreated; a record that is not a 14-byte '8' record eInvalidFormat.
  SStatus SetData(const void* record) override;
  double GetSamplingRate() override;
  // Writes the marks from from to to (engine clock); stale ones are dropped
  // with a log trace line. With cut 1 the walk stops at the first mark after
  // to. m_nValue2 = to.
  SStatus WriteWindow(uint32_t from, uint32_t to, SOutputSlot* slots, uint32_t slotCount, int32_t cut,
                      double masterRate) override;
  void Dump() override;
  // The earliest queued mark at or after from and before to (engine clock);
  // false when there is none.
  bool FirstMarkIn(uint32_t from, uint32_t to, uint32_t& timeStamp);

 protected:
  using CEngineFifo::SetData;

  uint32_t m_dwMaxMarks;
  double m_fSamplingRate;
};
