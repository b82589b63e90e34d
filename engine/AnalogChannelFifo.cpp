/*
 * Keeps an analog channel's blocks on a ring. StoreSamples copies up to block-size 16-bit samples
 * into the next slot, zero-pads the rest and puts the first sample's u32 time stamp after them.
 * WriteWindow drains the queue into output slots for a window [from, to] of the channel clock. It
 * first takes a fast pass over whole unwritten blocks at the head, when records form in place and
 * m_BlockLayout gives every offset. A general loop then sorts each block's unwritten rest against
 * the window, writes it whole or in part, and drops written or stale blocks.
 */
#include "engine/AnalogChannelFifo.h"

#include <cstring>

#include "common/DatedTrace.h"
#include "engine/FifoWindow.h"
#include "common/ReportError.h"
#include "common/TickCount.h"
#include "platform/LeBytes.h"

namespace {

constexpr const char* kSource = "AnalogChannelFifo";

// True when [offset, offset + count) is a non-empty part of n samples.
bool IsPartOf(uint32_t offset, uint32_t count, uint32_t n) { return count > 0 && offset < n && count <= n - offset; }

}  // namespace

CAnalogChannelFifo::CAnalogChannelFifo(const CChannelParams& params) : m_Params(params) {
  m_pRateSource = &m_Params;
  m_bMayBeGated = false;
}

// The element argument is ignored; the caller fills the returned slot, as StoreSamples does.
uint8_t* CAnalogChannelFifo::Push(const void* /*element*/) { return TakeSlot(); }

void CAnalogChannelFifo::SetChannelParams(const CChannelParams& params) { m_Params = params; }

SStatus CAnalogChannelFifo::WriteGatedWindow(uint32_t /*from*/, uint32_t /*to*/, SOutputSlot* /*slots*/,
                                             uint32_t /*slotCount*/, CChannelFifo* /*gate*/, double /*masterRate*/) {
  return SStatus(eOK);
}

// Example: a rate of 40000, a feedback of 1000 and a block size of 400 give 40000 × 1000 / 1000 /
// 400 = 100 blocks, returned as 101; the extra one covers the part block lost when the value is
// truncated.
int32_t CAnalogChannelFifo::FeedbackBlocks(const CChannelParams& params) {
  const double blocks = static_cast<double>(params.GetSamplingRate()) * static_cast<double>(params.GetFeedBack()) /
                        1000.0 / static_cast<double>(params.GetBlockSize());
  // A negative count, NaN, or infinity (block size 0) and anything beyond int32 range all fail
  // this test and give 0.
  if (!(blocks >= 0.0 && blocks < 2147483647.0)) return 0;
  return static_cast<int32_t>(blocks) + 1;
}

int32_t CAnalogChannelFifo::SampleElementBytes(uint32_t blockSize, int32_t extraBytes) {
  if (blockSize > kMaxBlockSize) return 0;
  // Two bytes per sample: a block size of 400 with 4 extra bytes gives 804.
  return 2 * static_cast<int32_t>(blockSize) + extraBytes;
}

int CAnalogChannelFifo::CreateSampleQueue(int32_t extraBytes) {
  return CChannelFifo::Create(SampleElementBytes(m_Params.GetBlockSize(), extraBytes), FeedbackBlocks(m_Params),
                              eGrowingRing);
}

// The 4 extra bytes hold the u32 time stamp after the samples.
int CAnalogChannelFifo::Create() { return CreateSampleQueue(4); }

SStatus CAnalogChannelFifo::SetData(const void* /*record*/) { return SStatus(eOK); }

void CAnalogChannelFifo::TraceSetData(uint32_t count, uint32_t timeStamp, const uint8_t* unit) {
  const double rate = GetSamplingRate();
  const uint32_t last = timeStamp + count - 1;
  if (unit)
    TraceLine("%-10u | SetData  Samples %u  TS <%u,%u>  Time <%f,%f>  Unit %d\n", GetTickCount32(), count, timeStamp,
              last, timeStamp / rate, last / rate, static_cast<int>(*unit));
  else
    TraceLine("%-10u | SetData  Samples %u  TS <%u,%u>  Time <%f,%f>\n", GetTickCount32(), count, timeStamp, last,
              timeStamp / rate, last / rate);
}

SStatus CAnalogChannelFifo::StoreSamples(const void* data, uint32_t count, uint32_t timeStamp, int32_t samplesOffset,
                                         const uint8_t* unit) {
  if (!m_pBuffer) {
    ReportError("", eNotCreated, __LINE__, kSource);
    return SStatus(eNotCreated);
  }
  // The offset and the 4 time-stamp bytes are left out: an element of 804 bytes at offset 0 gives
  // (804 − 4) / 2 = 400 samples.
  const uint32_t blockSize = ElementSamples(samplesOffset + 4);
  if (count > blockSize) {
    ReportError("block longer than the block size", eNoEnoughSpaceInBuffer, __LINE__, kSource);
    return SStatus(eNoEnoughSpaceInBuffer);
  }
  // Null data passes only with count 0, which stores an all-zero block.
  if (!data && count > 0) {
    ReportError("Null Pointer", 1000, __LINE__, kSource);
    return SStatus(eNullPointer);
  }
  uint8_t* slot = TakeSlot();
  // When a unit is given it goes into the element's first two bytes; the caller's samplesOffset
  // must leave room for it.
  if (unit) le::PutU16(slot, 0, *unit);
  uint8_t* samples = slot + samplesOffset;
  if (count > 0) std::memcpy(samples, data, 2 * static_cast<size_t>(count));
  // A shorter block leaves no samples of an older block behind.
  std::memset(samples + 2 * count, 0, 2 * static_cast<size_t>(blockSize - count));
  // The time stamp sits right after the full block, at the offset ElementSamples allowed for,
  // whatever count was.
  le::PutU32(samples, 2 * static_cast<size_t>(blockSize), timeStamp);
  return SStatus(eOK);
}

SStatus CAnalogChannelFifo::SetData(int32_t /*id*/, const void* data, uint32_t count, uint32_t timeStamp,
                                    uint8_t unit) {
  if (m_bTraceOn) TraceSetData(count, timeStamp, &unit);
  // The unit reaches only the trace; the element is stored at offset 0 with no unit.
  return StoreSamples(data, count, timeStamp, 0, nullptr);
}

double CAnalogChannelFifo::GetSamplingRate() { return m_Params.GetSamplingRate(); }

uint32_t CAnalogChannelFifo::GetChannelId() { return m_Params.GetID(); }

uint32_t CAnalogChannelFifo::GetDigitalChannel() { return 0; }

void* CAnalogChannelFifo::GetBlockAt(int32_t index, uint32_t* id, uint32_t* count, uint32_t* timeStamp,
                                     uint8_t* unit) {
  if (index >= GetCount()) return nullptr;
  uint8_t* element = GetAt(index);
  if (!element) return nullptr;
  // The element holds no count of its own, so the full block size is reported even for a block
  // stored shorter; the unit is always 0.
  const uint32_t blockSize = ElementSamples(4);
  if (id) *id = GetChannelId();
  if (count) *count = blockSize;
  if (timeStamp) *timeStamp = le::GetU32(element, 2 * static_cast<size_t>(blockSize));
  if (unit) *unit = 0;
  return element;
}

void* CAnalogChannelFifo::PopCommand(uint32_t* /*timeStamp*/, int32_t* /*command*/) { return nullptr; }

void* CAnalogChannelFifo::GetCommandAt(int32_t /*index*/, uint32_t* /*timeStamp*/, int32_t* /*command*/) {
  return nullptr;
}

CChannelParams* CAnalogChannelFifo::GetChannelParams() { return &m_Params; }

uint32_t CAnalogChannelFifo::GetWrittenSamples(int32_t /*index*/) { return 0; }

void CAnalogChannelFifo::SetWrittenSamples(int32_t /*index*/, uint32_t /*samples*/) {}

SStatus CAnalogChannelFifo::WriteRun(SOutputSlot* slots, uint32_t slotCount, uint8_t* head, uint8_t* samples,
                                     uint32_t count, uint32_t timeStamp, uint32_t from, uint32_t to, double rate) {
  return WriteAnalogData(slots, slotCount, head, samples, count, 2, timeStamp, from, to, rate);
}

SStatus CAnalogChannelFifo::WriteWindow(uint32_t from, uint32_t to, SOutputSlot* slots, uint32_t slotCount,
                                        int32_t cut, double masterRate) {
  // m_nValue2 starts at to, so a pass that writes nothing reports to.
  SStatus result(eOK, 0, static_cast<int32_t>(to));
  switch (FirstEnabledSlot(slots, slotCount)) {
    case EFirstSlot::eNone:
      return result;
    case EFirstSlot::eNoFile:
      result.m_eCode = eNotCreated;
      return result;
    case EFirstSlot::eServed:
      break;
  }
  // When the channel is not saved, nothing is written and the queue is left untouched.
  if (m_Params.GetSave() == 0) return result;

  // The first four head bytes are fixed, then the channel id goes in as a little-endian i16 at
  // offset 4; each run is written with this head.
  uint8_t head[kHeadBytes] = {0, 0, '5', 0};
  le::PutI16(head, 4, static_cast<int16_t>(GetChannelId()));
  auto write = [&](uint8_t* samples, uint32_t count, uint32_t timeStamp) {
    KeepFirstFailure(result, WriteRun(slots, slotCount, head, samples, count, timeStamp, from, to, masterRate));
  };
  const bool inPlace = FormsRecordsInPlace();
  const SBlockLayout at = m_BlockLayout;
  // The fast pass needs in-place records, a non-empty window and all three offsets set in
  // m_BlockLayout; the default layout leaves them at −1 and skips it.
  if (inPlace && from <= to && at.m_nCountAt >= 0 && at.m_nWrittenAt >= 0 && at.m_nTimeStampAt >= 0) {
    // The common pass: whole blocks at the head written in place, then the
    // window ends before the next block, or inside it (not cut) with the one
    // after it starting past the window. What the loop below would do, without
    // its general checks.
    auto read = [&at](uint8_t* element, SQueuedBlock& block) {
      block.m_pSamples = element + at.m_nSamplesAt;
      block.m_dwCount = le::GetU32(element, static_cast<size_t>(at.m_nCountAt));
      block.m_dwWritten = le::GetU16(element, static_cast<size_t>(at.m_nWrittenAt));
      block.m_dwTimeStamp = le::GetU32(element, static_cast<size_t>(at.m_nTimeStampAt));
    };
    SQueuedBlock block;
    uint8_t* element = nullptr;
    for (;;) {
      element = Head();
      if (!element) return result;
      read(element, block);
      const uint32_t ts = block.m_dwTimeStamp;
      const uint32_t last = ts + block.m_dwCount - 1;
      // The pass stops at a head block that is partly written, empty, starts before from, ends
      // after to, or wraps its time stamps: ts 4294967200 with 200 samples gives last 103, below
      // ts.
      if (block.m_dwWritten != 0 || block.m_dwCount == 0 || ts < from || last > to || last < ts) break;
      KeepFirstFailure(result, WriteAnalogInPlace(slots, slotCount, head, block.m_pSamples, block.m_dwCount, ts, from,
                                                  to, masterRate));
      result.m_nValue2 = static_cast<int32_t>(last);
      Pop();
    }
    // element is the block that stopped the loop. These returns cover the cases where the general
    // loop would write nothing more.
    if (block.m_dwWritten < block.m_dwCount) {
      const uint32_t ts = block.m_dwTimeStamp + block.m_dwWritten;
      // A rest that starts past to would end the general loop at once.
      if (ts > to) return result;
      const uint32_t last = ts + (block.m_dwCount - block.m_dwWritten) - 1;
      if (cut != 1 && ts >= from && last > to) {
        // With cut not 1 the general loop skips this block and moves to the next one; with no next
        // block, or one starting past to, it would write nothing.
        if (GetCount() < 2) return result;
        SQueuedBlock next;
        read(After(element), next);
        if (next.m_dwWritten < next.m_dwCount && next.m_dwTimeStamp + next.m_dwWritten > to) return result;
      }
    }
  }

  // Every removal shifts the indices, so the scan starts again from 0.
  int32_t i = 0;
  while (i < GetCount()) {
    SQueuedBlock block;
    if (!QueuedBlockAt(i, block)) break;
    uint8_t* p = block.m_pSamples;
    uint32_t n = block.m_dwCount;
    const uint32_t first = block.m_dwTimeStamp;
    const uint32_t written = block.m_dwWritten;
    if (written >= n) {  // nothing left to write
      RemoveAt(i);
      i = 0;
      continue;
    }
    // The rest of the block: its first unwritten sample and its last one.
    p += 2 * static_cast<size_t>(written);
    n -= written;
    const uint32_t ts = first + written;
    const uint32_t last = ts + n - 1;

    // A rest that starts after the window ends the pass; the blocks after it are left for later
    // windows.
    if (ts > to) break;
    // A block that IsStale judges too old for this window is dropped unwritten.
    if (IsStale(last, from)) {
      RemoveAt(i);
      i = 0;
      continue;
    }
    if (ts >= from && last <= to) {
      if (ts <= last) {
        // Records are formed in place only for an untouched block; a rest after a partial write
        // goes through WriteRun.
        if (inPlace && written == 0)
          KeepFirstFailure(result, WriteAnalogInPlace(slots, slotCount, head, p, n, ts, from, to, masterRate));
        else
          write(p, n, ts);
        result.m_nValue2 = static_cast<int32_t>(last);
        RemoveAt(i);
        i = 0;
        continue;
      }
      // The time stamps wrap to 0 inside the block: up to 2^32 - 1 now, the
      // rest with its wrapped time stamps in a later pass.
      const uint32_t count = 0u - ts;
      write(p, count, ts);
      SetWrittenSamples(i, written + count);
      ++i;
      continue;
    }
    if (ts >= from && last > to) {
      // Runs past the window end (its rest may start exactly at from).
      const uint32_t count = to - ts + 1;
      if (cut == 1 && IsPartOf(0, count, n)) {
        write(p, count, ts);
        result.m_nValue2 = static_cast<int32_t>(to);
        SetWrittenSamples(i, written + count);
      }
      ++i;
      continue;
    }
    if (ts < from && last > to) {
      // Covers the whole window.
      const uint32_t offset = from - ts;
      const uint32_t count = to - from + 1;
      if (cut == 1 && IsPartOf(offset, count, n)) {
        write(p + 2 * static_cast<size_t>(offset), count, from);
        result.m_nValue2 = static_cast<int32_t>(to);
        // Written is counted from the block's first sample, so the samples before from are marked
        // written and never sent: first 100, from 120, to 149 gives 50.
        SetWrittenSamples(i, to - first + 1);
      }
      ++i;
      continue;
    }
    if (ts < from && last >= from && last <= to) {
      // Straddles the window start.
      const uint32_t offset = from - ts;
      const uint32_t count = last - from + 1;
      // offset + count equals the rest's length here, so the write runs to the block's last sample
      // and the block is removed.
      if (IsPartOf(offset, count, n)) {
        write(p + 2 * static_cast<size_t>(offset), count, from);
        result.m_nValue2 = static_cast<int32_t>(last);
        RemoveAt(i);
        i = 0;
        continue;
      }
    }
    // Far before from: belongs after a wrap-around of the clock.
    ++i;
  }
  return result;
}

void CAnalogChannelFifo::Dump() {
  WriteTrace(kLogTrace, "**********************     Analog Channel     **********************\n");
  WriteTraceF(kLogTrace, "m_nConvertContinuousTS_____________%d\n", TruncateToI32(m_nConvertContinuousTS));
  WriteTraceF(kLogTrace, "m_fConvertASDTS____________________%f\n", m_fConvertASDTS);
  WriteTraceF(kLogTrace, "m_nBlocksCount_____________________%d\n", m_nBlocksCount);
  m_Params.Dump();
  WriteTraceF(kLogTrace, "BlocksInFifo_______________________%d\n", GetCount());
  for (int32_t i = 0; i < GetCount(); ++i) {
    uint32_t id = 0, count = 0, timeStamp = 0;
    uint8_t unit = 0;
    // Each block is read through GetBlockAt, so the size logged is the full block size.
    void* data = GetBlockAt(i, &id, &count, &timeStamp, &unit);
    WriteTraceF(kLogTrace, "\tBlock%d\t\tID %u\t\tTimestamp %u\t\tSize %u\t\tUnit %u\t\tDataPointer %u\n", i, id,
                timeStamp, count, static_cast<unsigned>(unit), LowAddressBits(data));
  }
}
