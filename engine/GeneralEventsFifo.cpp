/*
 * Queues general events as inline byte records and writes the ones that fall inside a time window.
 * SetData checks an event's head, fetches a by-reference event's data from the address it carries,
 * and copies head and data into one FIFO element. WriteWindow later walks the queue in order,
 * writing and removing the events inside the window. DropUnwritten discards whatever is left once
 * input has ended. Events dropped as stale or unwritten are counted in m_Loss.outside, except
 * size-0 events.
 */
#include "engine/GeneralEventsFifo.h"

#include <cstring>

#include "common/DatedTrace.h"
#include "engine/FifoWindow.h"
#include "common/ReportError.h"
#include "common/TickCount.h"
#include "platform/LeBytes.h"

namespace {

constexpr const char* kSource = "GeneralEventsFifo";

// Reports the message under this file's source name and returns the given status, so each refusal
// reports and returns in one step.
SStatus Refuse(const char* message, int code, int line, EStatusCode status) {
  ReportError(message, code, line, kSource);
  return SStatus(status);
}

}  // namespace

CGeneralEventsFifo::CGeneralEventsFifo(uint32_t maxEvents, uint32_t maxEventSize)
    : m_dwMaxEvents(maxEvents), m_dwMaxEventSize(maxEventSize) {}

int CGeneralEventsFifo::Create() {
  // An element holds one whole event inline, so its size is the largest event size. A size below
  // the head, or above what the 16-bit size field can hold, gives 0 bytes.
  const int32_t elementBytes =
      m_dwMaxEventSize >= kKVEventHeadBytes && m_dwMaxEventSize <= 65535u ? static_cast<int32_t>(m_dwMaxEventSize)
                                                                            : 0;
  return CChannelFifo::Create(elementBytes, ElementCount(m_dwMaxEvents));
}

double CGeneralEventsFifo::GetSamplingRate() { return m_dSamplingRate; }

SStatus CGeneralEventsFifo::SetData(const SKVEvent* event) {
  if (!event) return Refuse("Null Pointer", 1000, __LINE__, eNotCreated);
  // The head is read as bytes: an inline event is a plain byte record.
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(event);
  const uint32_t size = le::GetU16(bytes, 0);
  const char blockType = static_cast<char>(bytes[2]);
  const char eventType = static_cast<char>(bytes[3]);
  const uint32_t timeStamp = le::GetU32(bytes, 4);
  if (m_bTraceOn)
    TraceLine("%-10u | SetData Size %u BlockType %c EventType %c Time %f\n", GetTickCount32(), size, blockType,
              eventType, timeStamp / m_dSamplingRate);
  if (size > m_dwMaxEventSize) return Refuse("event too long", eNoEnoughSpaceInBuffer, __LINE__, eNoEnoughSpaceInBuffer);
  // Size 0 passes and is queued. Any other size must be even and cover the 8-byte head: 6 and 11
  // are refused, while 8 (head only) is accepted.
  if (size != 0 && (size < kKVEventHeadBytes || size % 2 != 0))
    return Refuse("event of a wrong size", eInvalidFormat, __LINE__, eInvalidFormat);
  const uint8_t* data = bytes + kKVEventHeadBytes;
  // For an 'S' event the bytes after the head hold the data's address; memcpy reads them without
  // assuming alignment.
  if (eventType == kKVEventByReference) std::memcpy(&data, bytes + kKVEventHeadBytes, sizeof data);
  if (!data && size > kKVEventHeadBytes) return Refuse("Null Pointer", 1000, __LINE__, eNullPointer);
  uint8_t* slot = TakeSlot();
  if (!slot) return Refuse("", eNotCreated, __LINE__, eNotCreated);
  // The head is stored unchanged, so a queued 'S' event keeps its type while its data now follow
  // inline.
  std::memcpy(slot, bytes, kKVEventHeadBytes);
  if (size > kKVEventHeadBytes) std::memcpy(slot + kKVEventHeadBytes, data, size - kKVEventHeadBytes);
  return SStatus(eOK);
}

SStatus CGeneralEventsFifo::WriteWindow(uint32_t from, uint32_t to, SOutputSlot* slots, uint32_t slotCount,
                                        int32_t /*cut*/, double /*masterRate*/) {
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
  int32_t i = 0;
  // i advances only past kept events; RemoveAt shifts the next event into index i. Example: from
  // 100, to 200, queue stamps 150, 250, 180. Then 150 and 180 are written and removed, 250 stays,
  // and m_nValue2 ends at 180, the last written in queue order.
  while (i < GetCount()) {
    const uint8_t* event = GetAt(i);
    if (!event) break;
    const uint32_t ts = le::GetU32(event, 4);
    if (le::GetU16(event, 0) == 0 || IsStale(ts, from)) {
      // One stamped before what was written already is never written.
      if (le::GetU16(event, 0) != 0) ++m_Loss.outside;
      RemoveAt(i);
      continue;
    }
    if (ts > to || ts < from) {
      ++i;
      continue;
    }
    KeepFirstFailure(result, WriteEventData(slots, slotCount, event));
    result.m_nValue2 = static_cast<int32_t>(ts);
    RemoveAt(i);
  }
  return result;
}

void CGeneralEventsFifo::DropUnwritten() {
  if (GetCount() == 0) return;
  WriteTraceF(kLogTrace, "Unwritten events %d\n", GetCount());
  for (int32_t i = 0; i < GetCount(); ++i)
    if (const uint8_t* event = GetAt(i); event && le::GetU16(event, 0) != 0) ++m_Loss.outside;
  while (GetCount() > 0) Pop();
}

void CGeneralEventsFifo::Dump() {
  DumpHead("**********************      Events  Fifo      **********************\n");
  WriteTraceF(kLogTrace, "m_dwMaxEvents______________________%u\n", m_dwMaxEvents);
  WriteTraceF(kLogTrace, "m_dwMaxEventSize___________________%u\n", m_dwMaxEventSize);
  WriteTraceF(kLogTrace, "EventsInFifo_______________________%d\n", GetCount());
}
