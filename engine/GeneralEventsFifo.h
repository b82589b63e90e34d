#pragma once

#include <cstdint>

#include "engine/EngineFifo.h"
#include "engine/KVEvent.h"

// General events (SKVEvent records such as stream definition records), each
// held inline in an element of the largest event size and written unchanged
// as an 'E' record.
class CGeneralEventsFifo : public CEngineFifo {
 public:
  CGeneralEventsFifo(uint32_t maxEvents, uint32_t maxEventSize);

  // Elements of max event size bytes (at least an event head), max events of
  // them.
  int Create() override;
  double GetSamplingRate() override;
  // Queues a copy of the event, taking the data of an 'S' event from the
  // address it carries. Refused: a null event or a FIFO without buffer
  // (eNotCreated), an event longer than the largest event size
  // (eNoEnoughSpaceInBuffer), a size that is odd or leaves no room for the
  // head (eInvalidFormat; a size of 0 is queued and dropped when written).
  SStatus SetData(const SKVEvent* event);
  // Writes the events from from to to (engine clock) in queue order; later
  // ones stay, stale ones are dropped. m_nValue2 = the time stamp of the last
  // event written (to when none is); eNotCreated when the first enabled slot
  // has no file.
  SStatus WriteWindow(uint32_t from, uint32_t to, SOutputSlot* slots, uint32_t slotCount, int32_t cut,
                      double masterRate) override;
  void Dump() override;
  void SetSamplingRate(double rate) { m_dSamplingRate = rate; }
  // Read from a recording, the input has ended: the events still queued lie
  // after it and are never written (counted as outside the recording).
  void DropUnwritten() override;

  using CEngineFifo::SetData;

 protected:
  uint32_t m_dwMaxEvents;
  uint32_t m_dwMaxEventSize;
  double m_dSamplingRate = 0.0;
};
