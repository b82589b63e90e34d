/*
 * Implements the continuous channel FIFO on top of CAnalogChannelFifo. SetData validates a block,
 * enlarges the element geometry when the block does not fit, and copies the head fields and 16-bit
 * samples into a slot. Enlarge copies out every queued block and the timing state, rebuilds with
 * the new block size (falling back to the old one), and queues the blocks again. GetBlockAt and
 * the written-sample accessors read and patch the element head at kCountAt, kWrittenAt and
 * kTimeStampAt. Compact digital channels leave the analog path: WriteRun sends each of their
 * samples as its own digital record, and they write no Plexon blocks.
 */
#include "engine/ContinuousChannelFifo.h"

#include <cstring>
#include <vector>

#include "common/ReportError.h"
#include "platform/LeBytes.h"

namespace {

constexpr const char* kSource = "ContinuousChannelFifo";

}  // namespace

CContinuousChannelFifo::CContinuousChannelFifo(const CChannelParams& params) : CAnalogChannelFifo(params) {
  // Gives the base the element head size and the offsets of the count, written and time-stamp
  // fields, which the shared write path uses.
  m_BlockLayout = {kElementHeadBytes, kCountAt, kWrittenAt, kTimeStampAt};
}

int CContinuousChannelFifo::Create() {
  // Elements hold the block size in samples plus kElementExtraBytes of head and trailing stamp.
  return CreateSampleQueue(kElementExtraBytes);
}

int CContinuousChannelFifo::Enlarge(uint32_t blockSize) {
  struct SHeld {
    uint32_t count;
    uint16_t written;
    uint32_t timeStamp;
    std::vector<uint8_t> samples;
  };
  // Queued blocks are copied out first because Create rebuilds the buffer they live in.
  std::vector<SHeld> held;
  for (int32_t i = 0; i < GetCount(); ++i) {
    const uint8_t* element = GetAt(i);
    const uint32_t count = le::GetU32(element, kCountAt);
    // Keeps 2 × count bytes, the block's own samples only, not the whole element.
    held.push_back({count, le::GetU16(element, kWrittenAt), le::GetU32(element, kTimeStampAt),
                    std::vector<uint8_t>(element + kElementHeadBytes, element + kElementHeadBytes + 2 * count)});
  }
  // The timing state is saved here and written back after the rebuild, so enlarging changes
  // neither the block count, the Plexon factor nor the time-stamp check.
  const double plexonFactor = m_dPlexonTimeFactor;
  const int32_t blocksCount = m_nBlocksCount;
  const uint32_t checkedTimeStamp = m_uLastCheckedTimeStamp;
  const uint32_t checkedTick = m_dwLastCheckedTick;

  const uint32_t oldBlockSize = m_Params.GetBlockSize();
  m_Params.SetBlockSize(blockSize);
  int created = Create();
  // On failure the old block size is restored and the old geometry rebuilt, yet the function still
  // returns 0 so SetData reports the failure.
  if (!created) {
    m_Params.SetBlockSize(oldBlockSize);
    Create();
  }
  const uint32_t room = ElementSamples(kElementExtraBytes);
  for (const SHeld& block : held) {
    // Matters only when the rebuilt elements are smaller than a held block; such a block is
    // dropped.
    if (block.count > room) continue;
    uint8_t* slot = TakeSlot();
    // Null when neither Create produced a buffer; the remaining held blocks are then lost.
    if (!slot) break;
    le::PutU32(slot, kCountAt, block.count);
    le::PutU16(slot, kWrittenAt, block.written);
    le::PutU32(slot, kTimeStampAt, block.timeStamp);
    if (!block.samples.empty()) std::memcpy(slot + kElementHeadBytes, block.samples.data(), block.samples.size());
  }
  m_dPlexonTimeFactor = plexonFactor;
  m_nBlocksCount = blocksCount;
  m_uLastCheckedTimeStamp = checkedTimeStamp;
  m_dwLastCheckedTick = checkedTick;
  return created;
}

SStatus CContinuousChannelFifo::SetData(int32_t /*id*/, const void* data, uint32_t count, uint32_t timeStamp,
                                        uint8_t /*unit*/) {
  if (m_bTraceOn) TraceSetData(count, timeStamp, nullptr);
  // A zero-length block returns eOK even before any buffer or data check.
  if (count == 0) return SStatus(eOK);
  if (count > kMaxBlockSize) {
    ReportError("block longer than a block can be", eNoEnoughSpaceInBuffer, __LINE__, kSource);
    return SStatus(eNoEnoughSpaceInBuffer);
  }
  // Example: with a block size of 512, a block of 600 samples calls Enlarge(600). The second test
  // catches a buffer whose elements hold fewer samples than the block size now says.
  if (count > m_Params.GetBlockSize() || (m_pBuffer && count > ElementSamples(kElementExtraBytes))) {
    if (!Enlarge(count)) {
      ReportError("out of memory", eCouldNotAllocateMemory, __LINE__, kSource);
      return SStatus(eCouldNotAllocateMemory);
    }
  }
  // Checked after the enlarge step, so a FIFO that was never created still reaches Enlarge when
  // the block is too long.
  if (!m_pBuffer) {
    ReportError("", eNotCreated, __LINE__, kSource);
    return SStatus(eNotCreated);
  }
  if (!data) {
    ReportError("Null Pointer", 1000, __LINE__, kSource);
    return SStatus(eNullPointer);
  }
  // The buffer exists here. The written count starts at 0 so the window writer writes the block
  // from its first sample.
  uint8_t* slot = TakeSlot();
  le::PutU32(slot, kCountAt, count);
  le::PutU16(slot, kWrittenAt, 0);
  le::PutU32(slot, kTimeStampAt, timeStamp);
  // Two bytes per sample, the same layout that Enlarge copies.
  std::memcpy(slot + kElementHeadBytes, data, 2 * static_cast<size_t>(count));
  return SStatus(eOK);
}

void* CContinuousChannelFifo::GetBlockAt(int32_t index, uint32_t* id, uint32_t* count, uint32_t* timeStamp,
                                         uint8_t* unit) {
  if (index >= GetCount()) return nullptr;
  uint8_t* element = GetAt(index);
  if (!element) return nullptr;
  if (id) *id = GetChannelId();
  if (count) *count = le::GetU32(element, kCountAt);
  if (timeStamp) *timeStamp = le::GetU32(element, kTimeStampAt);
  if (unit) *unit = 0;
  // Points past the 16-byte head at the first sample; unit is always 0 for this channel.
  return element + kElementHeadBytes;
}

uint32_t CContinuousChannelFifo::GetWrittenSamples(int32_t index) {
  const uint8_t* element = index < GetCount() ? GetAt(index) : nullptr;
  // A missing element reads as 0 samples written.
  return element ? le::GetU16(element, kWrittenAt) : 0;
}

void CContinuousChannelFifo::SetWrittenSamples(int32_t index, uint32_t samples) {
  uint8_t* element = index < GetCount() ? GetAt(index) : nullptr;
  // Stored in 16 bits, so 70000 would be kept as 4464.
  if (element) le::PutU16(element, kWrittenAt, static_cast<uint16_t>(samples));
}

bool CContinuousChannelFifo::WritesPlexonBlocks() {
  return !IsCompactDigital() && CAnalogChannelFifo::WritesPlexonBlocks();
}

SStatus CContinuousChannelFifo::WriteRun(SOutputSlot* slots, uint32_t slotCount, uint8_t* head, uint8_t* samples,
                                         uint32_t count, uint32_t timeStamp, uint32_t from, uint32_t to,
                                         double rate) {
  if (!IsCompactDigital())
    return CAnalogChannelFifo::WriteRun(slots, slotCount, head, samples, count, timeStamp, from, to, rate);
  SStatus result(eOK);
  // Sample k goes out as a 2-byte digital record stamped timeStamp + k; for example, 3 samples at
  // 100 give records at 100, 101 and 102. A failed record does not stop the rest, and the first
  // failure is returned.
  for (uint32_t k = 0; k < count; ++k)
    KeepFirstFailure(result, WriteDigitalData(slots, slotCount, head, samples + 2 * static_cast<size_t>(k), 1, 2,
                                              timeStamp + k, from, to, rate));
  return result;
}
