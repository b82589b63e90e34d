/*
 * Keeps each channel's detection FIFO in a map ordered by channel number, so index i counts
 * channels in ascending order.
 */
#include "filters/ChannelsHandler.h"

#include <iterator>

#include "common/StatusCodes.h"

int CChannelsHandler::AddChannelFifo(uint16_t channel, std::unique_ptr<CChannelDetectionFifo> fifo) {
  if (fifo == nullptr) return eNullPointer;
  return m_fifos.emplace(channel, std::move(fifo)).second ? eOK : eKeyExists;
}

CChannelDetectionFifo* CChannelsHandler::GetFifoAt(int i) {
  if (i < 0 || i >= GetFifoCount()) return nullptr;
  // std::next walks the map node by node, so reaching index i takes i steps.
  return std::next(m_fifos.begin(), i)->second.get();
}

CChannelDetectionFifo* CChannelsHandler::FindFifo(uint16_t channel) {
  const auto it = m_fifos.find(channel);
  return it == m_fifos.end() ? nullptr : it->second.get();
}

void CChannelsHandler::RemoveFifoAt(int i) {
  if (i < 0 || i >= GetFifoCount()) return;
  m_fifos.erase(std::next(m_fifos.begin(), i));
}
