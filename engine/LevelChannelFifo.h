#pragma once

#include <cstdint>

#include "engine/AnalogChannelFifo.h"

// FIFO of a spike channel detected by level: each element holds the u16 unit,
// block-size 16-bit samples and the u32 time stamp. Spike blocks are written
// whole, by their time stamp, with the unit in the record's sub-byte.
class CLevelChannelFifo : public CAnalogChannelFifo {
 public:
  static constexpr int32_t kElementExtraBytes = 6;

  explicit CLevelChannelFifo(const CChannelParams& params);

  // Raises the feedback window of the own parameters to at least two blocks,
  // then sizes the FIFO for it.
  int Create() override;
  // A full queue loses its oldest block to the new one (counted).
  SStatus SetData(int32_t id, const void* data, uint32_t count, uint32_t timeStamp, uint8_t unit) override;
  void* GetBlockAt(int32_t index, uint32_t* id, uint32_t* count, uint32_t* timeStamp, uint8_t* unit) override;
  // Writes every block from from to to whole, in time order; blocks stamped
  // before the file's start are dropped with a log trace line and counted.
  // m_nValue2 = to.
  SStatus WriteWindow(uint32_t from, uint32_t to, SOutputSlot* slots, uint32_t slotCount, int32_t cut,
                      double masterRate) override;
  // The blocks still queued that would have been written are lost.
  void DropUnwritten() override;

 protected:
  using CAnalogChannelFifo::SetData;
};

// Window-discriminator and external-trigger channels keep level FIFOs under
// their own names.
class CWindowDiscriminatorChannelFifo : public CLevelChannelFifo {
 public:
  explicit CWindowDiscriminatorChannelFifo(const CChannelParams& params) : CLevelChannelFifo(params) {}
};

class CExternalTriggerChannelFifo : public CLevelChannelFifo {
 public:
  explicit CExternalTriggerChannelFifo(const CChannelParams& params) : CLevelChannelFifo(params) {}
};
