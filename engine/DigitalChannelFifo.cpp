/*
 * Implements the digital channel FIFO. SetData stores each event through StoreEvent, GetBlockAt
 * exposes the event's 16-bit value at offset 4, and WriteWindow drains the events of a window in
 * time-stamp order as '5' records. Elements are sized from the block size by the analog sizing
 * rule and made at least one event long.
 */
#include "engine/DigitalChannelFifo.h"

#include <algorithm>

#include "engine/AnalogChannelFifo.h"
#include "common/DatedTrace.h"
#include "engine/FifoWindow.h"
#include "platform/LeBytes.h"

namespace {

constexpr const char* kSource = "DigitalChannelFifo";

}  // namespace

CDigitalChannelFifo::CDigitalChannelFifo(const CChannelParams& params, uint32_t maxEvents)
    : CEventChannelFifo(params, maxEvents) {}

int CDigitalChannelFifo::Create() {
  int32_t elementBytes = CAnalogChannelFifo::SampleElementBytes(m_Params.GetBlockSize(), 4);
  // Example: a block size of 0 gives 4 bytes, raised to kEventBytes (6). A non-positive size is
  // passed on unchanged, so Create fails instead of being rescued.
  if (elementBytes > 0) elementBytes = std::max(elementBytes, kEventBytes);
  return CChannelFifo::Create(elementBytes, EventCount());
}

SStatus CDigitalChannelFifo::SetData(int32_t /*id*/, const void* data, uint32_t /*count*/, uint32_t timeStamp,
                                     uint8_t /*unit*/) {
  return StoreEvent(data, timeStamp, kSource);
}

void* CDigitalChannelFifo::GetBlockAt(int32_t index, uint32_t* id, uint32_t* count, uint32_t* timeStamp,
                                      uint8_t* unit) {
  uint8_t* element = EventAt(index, timeStamp, nullptr);
  if (!element) return nullptr;
  if (id) *id = GetChannelId();
  if (count) *count = 1;
  if (unit) *unit = 0;
  // Skips the 4-byte time stamp to reach the value.
  return element + 4;
}

bool CDigitalChannelFifo::WritesEvents() const { return m_Params.GetSave() != 0; }

void CDigitalChannelFifo::AddValueAt(CHashTable* values, uint32_t engineTimeStamp, double masterRate) {
  AddValueTo(values, engineTimeStamp, masterRate, kSource);
}

SStatus CDigitalChannelFifo::WriteWindow(uint32_t from, uint32_t to, SOutputSlot* slots, uint32_t slotCount,
                                         int32_t cut, double masterRate) {
  SStatus result(eOK, 0, static_cast<int32_t>(to));
  // An unsaved channel returns without removing anything, so its events stay queued.
  if (m_Params.GetSave() == 0) return result;
  // Bytes 0–1 and 3 are zero and byte 2 is '5'; the channel id goes in as a little-endian i16 at
  // byte 4, and any remaining bytes are zero-initialised.
  uint8_t head[kHeadBytes] = {0, 0, '5', 0};
  le::PutI16(head, 4, static_cast<int16_t>(GetChannelId()));

  // The events in time order: they come in file order, and one stamped
  // ahead of the others (a damaged stamp) neither holds back nor outruns
  // the events after it.
  (void)cut;
  // Each pass rescans the whole queue, drops what cannot be written, writes the earliest event
  // inside the window and removes it. Example: stamps 50, 30, 40 in window 0–100 go out as 30, 40,
  // 50.
  for (;;) {
    int32_t earliest = -1;
    uint32_t earliestTs = 0;
    // i advances only when nothing was removed, because RemoveAt shifts the later events down into
    // index i.
    for (int32_t i = 0; i < GetCount();) {
      uint32_t ts = 0;
      if (!EventAt(i, &ts, nullptr)) break;
      // Example: with 200 already saved, an event stamped 150 is dropped and counted in
      // m_Loss.behind.
      if (ts < m_uLastSavedTimeStamp) {
        // Older than an event already written: it cannot go into the file in order.
        WriteTraceF(kLogTrace, "Old6 %d %d %d\n", static_cast<int32_t>(m_uLastSavedTimeStamp - ts),
                    static_cast<int32_t>(m_uLastSavedTimeStamp), static_cast<int32_t>(ts));
        ++m_Loss.behind;
        RemoveAt(i);
        continue;
      }
      if (IsStale(ts, from)) {
        WriteTraceF(kLogTrace, "Old6 %d %d %d\n", static_cast<int32_t>(from - ts), static_cast<int32_t>(from),
                    static_cast<int32_t>(ts));
        ++m_Loss.outside;
        RemoveAt(i);
        continue;
      }
      // Events after to are skipped, not removed, so a later window can write them.
      if (ts >= from && ts <= to && (earliest < 0 || ts < earliestTs)) {
        earliest = i;
        earliestTs = ts;
      }
      ++i;
    }
    if (earliest < 0) break;
    uint8_t* element = EventAt(earliest, nullptr, nullptr);
    if (!element) break;
    // Set before writing, so the next pass drops anything stamped earlier than this event.
    m_uLastSavedTimeStamp = earliestTs;
    KeepFirstFailure(result,
                     WriteDigitalData(slots, slotCount, head, element + 4, 1, 2, earliestTs, from, to, masterRate));
    // The index is still valid, since nothing was removed between the end of the scan and here.
    RemoveAt(earliest);
  }
  return result;
}
