#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "filters/ChannelDetectionFifo.h"

// The detection FIFOs of a stage, by channel number in ascending order. It
// owns them.
class CChannelsHandler {
 public:
  virtual ~CChannelsHandler() = default;

  int SetChannelCapacity(int) { return 0; }
  // 23 when the channel has a FIFO already: it keeps that one and the new one
  // is deleted.
  int AddChannelFifo(uint16_t channel, std::unique_ptr<CChannelDetectionFifo> fifo);
  int GetFifoCount() const { return static_cast<int>(m_fifos.size()); }
  CChannelDetectionFifo* GetFifoAt(int i);
  CChannelDetectionFifo* FindFifo(uint16_t channel);
  void RemoveFifoAt(int i);
  void RemoveAllFifos() { m_fifos.clear(); }
  void CloseChannels() { RemoveAllFifos(); }

 private:
  std::map<uint16_t, std::unique_ptr<CChannelDetectionFifo>> m_fifos;
};
