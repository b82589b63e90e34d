/*
 * Queues level-detected spike blocks and writes them whole in time-stamp order. Each element holds
 * a u16 unit, the block's 16-bit samples and a u32 time stamp. GetBlockAt decodes that layout for
 * WriteWindow. SetData and DropUnwritten count blocks lost to a full queue or to the end of input,
 * but only while the channel is saved.
 */
#include "engine/LevelChannelFifo.h"

#include "common/DatedTrace.h"
#include "engine/FifoWindow.h"
#include "platform/LeBytes.h"

CLevelChannelFifo::CLevelChannelFifo(const CChannelParams& params) : CAnalogChannelFifo(params) {}

int CLevelChannelFifo::Create() {
  // The feedback window must hold two blocks (milliseconds).
  const double twoBlocks =
      static_cast<double>(m_Params.GetBlockSize()) / static_cast<double>(m_Params.GetSamplingRate()) * 2000.0;
  if (twoBlocks > static_cast<double>(m_Params.GetFeedBack()) && twoBlocks < 4294967296.0)
    m_Params.SetFeedBack(static_cast<uint32_t>(twoBlocks));
  return CreateSampleQueue(kElementExtraBytes);
}

SStatus CLevelChannelFifo::SetData(int32_t /*id*/, const void* data, uint32_t count, uint32_t timeStamp,
                                   uint8_t unit) {
  if (m_bTraceOn) TraceSetData(count, timeStamp, &unit);
  // Fullness is read before storing because the store itself pushes out the oldest block. The loss
  // is counted only when the store succeeded and the channel is saved.
  const bool full = IsFull();
  const SStatus status = StoreSamples(data, count, timeStamp, 2, &unit);
  if (full && status.IsOK() && m_Params.GetSave() != 0) ++m_Loss.pushedOut;
  return status;
}

void* CLevelChannelFifo::GetBlockAt(int32_t index, uint32_t* id, uint32_t* count, uint32_t* timeStamp,
                                    uint8_t* unit) {
  if (index >= GetCount()) return nullptr;
  uint8_t* element = GetAt(index);
  if (!element) return nullptr;
  const uint32_t blockSize = ElementSamples(kElementExtraBytes);
  if (id) *id = GetChannelId();
  if (count) *count = blockSize;
  // Element layout: unit at byte 0, samples from byte 2, and the time stamp right after the
  // samples, at 2 + 2 * block size.
  if (timeStamp) *timeStamp = le::GetU32(element, 2 + 2 * static_cast<size_t>(blockSize));
  if (unit) *unit = static_cast<uint8_t>(le::GetU16(element, 0) & 0xFF);
  return element + 2;
}

SStatus CLevelChannelFifo::WriteWindow(uint32_t from, uint32_t to, SOutputSlot* slots, uint32_t slotCount,
                                       int32_t /*cut*/, double masterRate) {
  SStatus result(eOK, 0, static_cast<int32_t>(to));
  if (m_Params.GetSave() == 0) return result;
  uint8_t head[kHeadBytes] = {0, 0, '5', 0};
  le::PutI16(head, 4, static_cast<int16_t>(GetChannelId()));

  // The blocks in time order: they come in file order, and one stamped ahead
  // of the others (a damaged stamp) neither holds back nor outruns the
  // blocks after it.
  for (;;) {
    int32_t earliest = -1;
    uint32_t earliestTs = 0;
    // Each pass removes stale blocks and picks the earliest in-window one; blocks stamped after to
    // stay. Example: from 50, to 250, queued stamps 300, 100, 200. The passes write 100, then 200,
    // and 300 waits for a later window.
    for (int32_t i = 0; i < GetCount();) {
      uint32_t ts = 0;
      if (!GetBlockAt(i, nullptr, nullptr, &ts, nullptr)) break;
      if (IsStale(ts, from)) {
        WriteTraceF(kLogTrace, "Old2 %d %d %d\n", static_cast<int32_t>(from - ts), static_cast<int32_t>(from),
                    static_cast<int32_t>(ts));
        ++m_Loss.outside;
        RemoveAt(i);
        continue;
      }
      if (ts >= from && ts <= to && (earliest < 0 || ts < earliestTs)) {
        earliest = i;
        earliestTs = ts;
      }
      ++i;
    }
    if (earliest < 0) break;
    uint32_t count = 0;
    uint8_t unit = 0;
    void* samples = GetBlockAt(earliest, nullptr, &count, nullptr, &unit);
    if (!samples) break;
    head[3] = unit;
    KeepFirstFailure(result,
                     WriteLevelData(slots, slotCount, head, samples, count, 2, earliestTs, from, to, masterRate));
    RemoveAt(earliest);
  }
  return result;
}

void CLevelChannelFifo::DropUnwritten() {
  if (m_Params.GetSave() == 0 || GetCount() == 0) return;
  WriteTraceF(kLogTrace, "Unwritten %d\n", GetCount());
  m_Loss.outside += static_cast<uint64_t>(GetCount());
  while (GetCount() > 0) Pop();
}
