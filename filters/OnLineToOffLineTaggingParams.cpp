/*
 * Keeps a fixed-capacity list of tagging channel entries. Create sizes and empties the storage,
 * AddChannel fills the slots in order, and FindChannel and GetEntry look only at used slots. Copy
 * rebuilds another object's list through Create and AddChannel. m_nLastIndex is the index of the
 * last used slot, and -1 means none is used.
 */
#include "filters/OnLineToOffLineTaggingParams.h"

#include <new>

#include "common/StatusCodes.h"

// Clear runs first, so a failed allocation leaves capacity 0 and every later AddChannel refuses.
int CFilterOnLineToOffLineTaggingParams::Create(uint16_t n) {
  Clear();
  try {
    m_aEntries.assign(n, STaggingChannelOptions{});
  } catch (const std::bad_alloc&) {
    return eCouldNotAllocateMemory;
  }
  m_uCapacity = n;
  return eOK;
}

int CFilterOnLineToOffLineTaggingParams::AddChannel(const STaggingChannelOptions& entry) {
  // With capacity 3, a fourth call finds m_nLastIndex 2, and 2 + 1 >= 3 refuses it.
  if (m_nLastIndex + 1 >= m_uCapacity) return eNoEnoughSpaceInBuffer;
  if (entry.digitalCount < 0 || entry.digitalCount > STaggingChannelOptions::kMaxDigitalChannels) return eIllegalValues;
  STaggingChannelOptions& slot = m_aEntries[static_cast<size_t>(++m_nLastIndex)];
  // The slot is reset first, so digital entries past digitalCount read as zero instead of keeping
  // an earlier entry's values.
  slot = STaggingChannelOptions{};
  slot.spikeChannel = entry.spikeChannel;
  slot.digitalCount = entry.digitalCount;
  slot.spikeShiftMs = entry.spikeShiftMs;
  slot.frontEndValue = entry.frontEndValue;
  slot.created = entry.created;
  for (int i = 0; i < entry.digitalCount; ++i) slot.digital[i] = entry.digital[i];
  return eOK;
}

const STaggingChannelOptions* CFilterOnLineToOffLineTaggingParams::FindChannel(uint16_t spikeChannel) const {
  for (int i = 0; i <= m_nLastIndex; ++i)
    if (m_aEntries[static_cast<size_t>(i)].spikeChannel == spikeChannel) return &m_aEntries[static_cast<size_t>(i)];
  return nullptr;
}

const STaggingChannelOptions* CFilterOnLineToOffLineTaggingParams::GetEntry(int i) const {
  return i >= 0 && i <= m_nLastIndex ? &m_aEntries[static_cast<size_t>(i)] : nullptr;
}

void CFilterOnLineToOffLineTaggingParams::Clear() {
  m_aEntries.clear();
  m_uCapacity = 0;
  m_nLastIndex = -1;
}

void CFilterOnLineToOffLineTaggingParams::Copy(const CFilterOnLineToOffLineTaggingParams& source) {
  if (&source == this) return;
  Create(source.m_uCapacity);
  // The source's order is kept. Because the capacity is copied, every used entry fits whenever
  // allocation succeeds.
  for (int i = 0; i <= source.m_nLastIndex; ++i) AddChannel(source.m_aEntries[static_cast<size_t>(i)]);
}
