/*
 * Stores pass channel entries up to the capacity set by CreatePass. FindPassChannel returns the
 * first entry with the channel, and GetPassChannel copies entry i out.
 */
#include "filters/SpikeDetectionParams.h"

int CFilterSpikeDetectionParams::AddPassChannel(const SPassChannelOptions& entry) {
  if (static_cast<int>(m_passes.size()) >= m_nPassCapacity) return 30;
  m_passes.push_back(entry);
  return 0;
}

const SPassChannelOptions* CFilterSpikeDetectionParams::FindPassChannel(uint16_t channel) const {
  // The pointer refers into the vector, so it is valid only until the next AddPassChannel or
  // CreatePass.
  for (const SPassChannelOptions& e : m_passes)
    if (e.channel == channel) return &e;
  return nullptr;
}

bool CFilterSpikeDetectionParams::GetPassChannel(SPassChannelOptions& out, int i) const {
  if (i < 0 || i >= static_cast<int>(m_passes.size())) return false;
  out = m_passes[static_cast<size_t>(i)];
  return true;
}
