/*
 * Holds mark records of kMarkBytes bytes each (length at 0, type '8' at 2, mark number at 4,
 * 64-bit sample timestamp at 6) in a channel FIFO and writes them out one time window at a time.
 * SetData checks an incoming record and copies it into a slot from TakeSlot. WriteWindow drops
 * stale marks, converts each mark inside the window from samples to milliseconds, hands it to
 * WriteMarkerData and removes it. FirstMarkIn only looks, and Dump traces the queue.
 */
#include "engine/MarksChannelFifo.h"

#include <cstring>

#include "common/DatedTrace.h"
#include "engine/FifoWindow.h"
#include "common/ReportError.h"
#include "common/TickCount.h"
#include "platform/LeBytes.h"

namespace {

constexpr const char* kSource = "MarksChannelFifo";

}  // namespace

CMarksChannelFifo::CMarksChannelFifo(uint32_t maxMarks, double samplingRate)
    : m_dwMaxMarks(maxMarks), m_fSamplingRate(samplingRate) {}

// The FIFO's capacity comes from the maximum number of marks given at construction; SetData can
// only store records after this has run.
int CMarksChannelFifo::Create() { return CChannelFifo::Create(kMarkBytes, ElementCount(m_dwMaxMarks)); }

SStatus CMarksChannelFifo::SetData(const void* record) {
  // A null record is reported with eNotCreated, the same code as a full or missing FIFO.
  if (!record) {
    ReportError("Null Pointer", 1000, __LINE__, kSource);
    return SStatus(eNotCreated);
  }
  // The timestamp is read before the record is checked, so the trace also shows records that are
  // then rejected.
  const uint64_t time = le::GetU64(record, 6);
  if (m_bTraceOn)
    TraceLine("%-10u | SetData  Mark %d  TS %u  Time %f\n", GetTickCount32(), static_cast<int>(le::GetI16(record, 4)),
              static_cast<uint32_t>(time), static_cast<double>(time) / m_fSamplingRate);
  // Only records whose length field equals kMarkBytes and whose type byte is '8' are accepted.
  if (le::GetU16(record, 0) != kMarkBytes || le::GetU8(record, 2) != '8') {
    ReportError("not a mark record", eInvalidFormat, __LINE__, kSource);
    return SStatus(eInvalidFormat);
  }
  uint8_t* slot = TakeSlot();
  if (!slot) {
    ReportError("", eNotCreated, __LINE__, kSource);
    return SStatus(eNotCreated);
  }
  // The record is stored unchanged, with its timestamp still in samples; the conversion happens
  // only in WriteWindow.
  std::memcpy(slot, record, kMarkBytes);
  return SStatus(eOK);
}

double CMarksChannelFifo::GetSamplingRate() { return m_fSamplingRate; }

SStatus CMarksChannelFifo::WriteWindow(uint32_t from, uint32_t to, SOutputSlot* slots, uint32_t slotCount,
                                       int32_t cut, double masterRate) {
  // The master rate grows as channels are added; the rate given at creation
  // may be that of an engine without channels.
  const double rate = masterRate > 0.0 ? masterRate : m_fSamplingRate;
  // The result starts as OK and carries the window end; KeepFirstFailure later replaces it only
  // with the first failing write.
  SStatus result(eOK, 0, static_cast<int32_t>(to));
  int32_t i = 0;
  // Every removal shifts later elements, so the scan starts over at index 0 after each one.
  while (i < GetCount()) {
    const uint8_t* element = i < GetCount() ? GetAt(i) : nullptr;
    if (!element) break;
    uint8_t mark[kMarkBytes];
    std::memcpy(mark, element, kMarkBytes);
    // Only the low 32 bits of the stored timestamp are compared with the window.
    const uint32_t ts = static_cast<uint32_t>(le::GetU64(mark, 6));
    if (ts > to) {
      // With cut set to 1 the scan stops at the first mark past the window; otherwise such a mark
      // is skipped and stays queued.
      if (cut == 1) break;
      ++i;
      continue;
    }
    // Marks that IsStale judges too old for this window are traced and dropped without being
    // written.
    if (IsStale(ts, from)) {
      WriteTraceF(kLogTrace, "Old3 %d %d %d\n", static_cast<int32_t>(from - ts), static_cast<int32_t>(from),
                  static_cast<int32_t>(ts));
      RemoveAt(i);
      i = 0;
      continue;
    }
    // For example, ts 20000 at a rate of 10000 becomes 2000 ms.
    if (ts >= from) {
      // The time in milliseconds on the engine clock.
      le::PutU64(mark, 6, TruncateToLow32(ts / rate * 1000.0));
      KeepFirstFailure(result, WriteMarkerData(slots, slotCount, mark));
      // The mark is removed even when WriteMarkerData failed.
      RemoveAt(i);
      i = 0;
      continue;
    }
    // A mark before the window that is not stale stays queued for a later window.
    ++i;
  }
  return result;
}

// Looks for the smallest timestamp in the half-open range [from, to) without removing anything;
// when none is found timeStamp is left unchanged and false is returned.
bool CMarksChannelFifo::FirstMarkIn(uint32_t from, uint32_t to, uint32_t& timeStamp) {
  bool found = false;
  for (int32_t i = 0; i < GetCount(); ++i) {
    const uint8_t* element = GetAt(i);
    if (!element) break;
    const uint32_t ts = static_cast<uint32_t>(le::GetU64(element, 6));
    if (ts < from || ts >= to || (found && ts >= timeStamp)) continue;
    timeStamp = ts;
    found = true;
  }
  return found;
}

void CMarksChannelFifo::Dump() {
  DumpHead("**********************      Marks Channel     **********************\n");
  WriteTraceF(kLogTrace, "m_dwMaxMarks_______________________%d\n", static_cast<int32_t>(m_dwMaxMarks));
  WriteTraceF(kLogTrace, "m_fSamplingRate____________________%f\n", m_fSamplingRate);
  WriteTraceF(kLogTrace, "BlocksInFifo_______________________%d\n", GetCount());
  for (int32_t i = 0; i < GetCount(); ++i) {
    const uint8_t* element = GetAt(i);
    WriteTraceF(kLogTrace, "\tBlock%d\t\tChannel %d\t\tTimestamp %u\t\tDataPointer %u\n", i,
                static_cast<int>(le::GetI16(element, 4)), static_cast<uint32_t>(le::GetU64(element, 6)),
                LowAddressBits(element));
  }
}
