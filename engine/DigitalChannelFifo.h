#pragma once

#include <cstdint>

#include "engine/EventChannelFifo.h"

// FIFO of a digital input channel: one event (time stamp, value) per element,
// written as a '5' record holding the time stamp, then the value.
class CDigitalChannelFifo : public CEventChannelFifo {
 public:
  CDigitalChannelFifo(const CChannelParams& params, uint32_t maxEvents);

  // Elements of 2 x block size + 4 bytes (at least one event), max events of
  // them; 0 for a block size above 16383.
  int Create() override;
  // Stores the time stamp and the first word of data; count is not used.
  SStatus SetData(int32_t id, const void* data, uint32_t count, uint32_t timeStamp, uint8_t unit) override;
  void* GetBlockAt(int32_t index, uint32_t* id, uint32_t* count, uint32_t* timeStamp, uint8_t* unit) override;
  void AddValueAt(CHashTable* values, uint32_t engineTimeStamp, double masterRate) override;
  // Saved channels write their events.
  bool WritesEvents() const override;
  // Writes the events from from to to in time order (an event stamped ahead
  // of the queue holds none back) and keeps later ones. An event older than
  // the last one written is dropped with a log trace line, as are stale
  // events, and both are counted lost. m_nValue2 = to.
  SStatus WriteWindow(uint32_t from, uint32_t to, SOutputSlot* slots, uint32_t slotCount, int32_t cut,
                      double masterRate) override;

 protected:
  using CEventChannelFifo::SetData;
};
