#pragma once

#include <cstdint>

#include "engine/EventChannelFifo.h"

// FIFO of a digital port: one port value (time stamp, value) per element,
// written as a '5' record holding the masked value, then the time stamp. A
// port saved always writes every value queued; a port saved by digital is
// sampled at each strobe (non-zero value) of its gating digital channel.
class CPortChannelFifo : public CEventChannelFifo {
 public:
  CPortChannelFifo(const CChannelParams& params, uint32_t maxEvents);

  void Reset() override;
  // 6-byte elements, max events of them.
  int Create() override;
  SStatus SetData(int32_t id, const void* data, uint32_t count, uint32_t timeStamp, uint8_t unit) override;
  void* GetBlockAt(int32_t index, uint32_t* id, uint32_t* count, uint32_t* timeStamp, uint8_t* unit) override;
  // The gating digital channel when the port is saved by digital, else 0.
  uint32_t GetDigitalChannel() override;
  // The raw (unmasked) port value at the engine time stamp.
  void AddValueAt(CHashTable* values, uint32_t engineTimeStamp, double masterRate) override;
  // A port saved always writes its values.
  bool WritesEvents() const override;
  // Port saved always: writes the values from from to to in time order; values older than
  // the last one written, and values before from, are dropped with a log
  // trace line and counted lost. m_nValue2 = to.
  SStatus WriteWindow(uint32_t from, uint32_t to, SOutputSlot* slots, uint32_t slotCount, int32_t cut,
                      double masterRate) override;
  // Port saved by digital: for each strobe of the gate up to to, the port
  // value current at the strobe, once per strobe time stamp. The gate's
  // events are only read. Both values of the result are 0.
  SStatus WriteGatedWindow(uint32_t from, uint32_t to, SOutputSlot* slots, uint32_t slotCount, CChannelFifo* gate,
                           double masterRate) override;

  void SetGateFifo(CChannelFifo* gate) { m_pGateFifo = gate; }
  CChannelFifo* GetGateFifo() const { return m_pGateFifo; }

 protected:
  using CEventChannelFifo::SetData;

  CChannelFifo* m_pGateFifo = nullptr;
  int32_t m_iLastPortValue = -1;
  uint32_t m_uLastStrobeTimeStamp = 0;
};
