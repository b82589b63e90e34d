/*
 * Implements the shared base of the event FIFOs: each element starts with a u32 time stamp at
 * offset 0 and an i16 value at offset 4, written by StoreEvent and read by EventAt. The FIFO owns
 * a copy of the channel parameters, which supplies its sampling rate and id. MakePlxEventTimeStamp
 * keeps Plexon stamps rising using m_uPlxLastDigitalTimeStamp and m_bFirstPlxEvent, which Reset
 * and SetFirstPlxEvent rearm. StoreEvent counts events pushed out of a full queue and
 * DropUnwritten counts discarded ones, each only when WritesEvents is true.
 */
#include "engine/EventChannelFifo.h"

#include "common/DatedTrace.h"
#include "engine/FifoWindow.h"
#include "common/HashTable.h"
#include "common/ReportError.h"
#include "common/TickCount.h"
#include "platform/LeBytes.h"

CEventChannelFifo::CEventChannelFifo(const CChannelParams& params, uint32_t maxEvents)
    : m_dwMaxEvents(maxEvents), m_Params(params) {
  // Points at the member copy, so a later SetChannelParams changes what the rate source sees
  // without re-pointing it.
  m_pRateSource = &m_Params;
}

void CEventChannelFifo::Reset() {
  CChannelFifo::Reset();
  m_uPlxLastDigitalTimeStamp = 0;
  m_uLastSavedTimeStamp = 0;
  m_bFirstPlxEvent = true;
}

uint8_t* CEventChannelFifo::Push(const void* /*element*/) { return TakeSlot(); }

void CEventChannelFifo::SetChannelParams(const CChannelParams& params) { m_Params = params; }

SStatus CEventChannelFifo::WriteGatedWindow(uint32_t /*from*/, uint32_t /*to*/, SOutputSlot* /*slots*/,
                                            uint32_t /*slotCount*/, CChannelFifo* /*gate*/, double /*masterRate*/) {
  return SStatus(eOK);
}

SStatus CEventChannelFifo::SetData(const void* /*record*/) { return SStatus(eOK); }

SStatus CEventChannelFifo::SetData(int32_t /*id*/, const void* /*data*/, uint32_t /*count*/, uint32_t /*timeStamp*/,
                                   uint8_t /*unit*/) {
  return SStatus(eOK);
}

double CEventChannelFifo::GetSamplingRate() { return m_Params.GetSamplingRate(); }

uint32_t CEventChannelFifo::GetChannelId() { return m_Params.GetID(); }

uint32_t CEventChannelFifo::GetDigitalChannel() { return 0; }

void* CEventChannelFifo::GetBlockAt(int32_t /*index*/, uint32_t* /*id*/, uint32_t* /*count*/,
                                    uint32_t* /*timeStamp*/, uint8_t* /*unit*/) {
  return nullptr;
}

void* CEventChannelFifo::PopCommand(uint32_t* /*timeStamp*/, int32_t* /*command*/) { return nullptr; }

void* CEventChannelFifo::GetCommandAt(int32_t /*index*/, uint32_t* /*timeStamp*/, int32_t* /*command*/) {
  return nullptr;
}

CChannelParams* CEventChannelFifo::GetChannelParams() { return &m_Params; }

void CEventChannelFifo::ResetTimeStampCheck() {
  CChannelFifo::ResetTimeStampCheck();
  m_uLastSavedTimeStamp = 0;
}

// Example: 100 returns 100; then 90 returns 101; then 101 returns 102, because it is not above 102
// − 1 = 101; then 200 returns 200.
uint32_t CEventChannelFifo::MakePlxEventTimeStamp(uint32_t timeStamp) {
  if (m_bFirstPlxEvent) {
    m_bFirstPlxEvent = false;
    m_uPlxLastDigitalTimeStamp = timeStamp;
    return timeStamp;
  }
  if (timeStamp > m_uPlxLastDigitalTimeStamp) {
    m_uPlxLastDigitalTimeStamp = timeStamp;
    return timeStamp;
  }
  return ++m_uPlxLastDigitalTimeStamp;
}

void CEventChannelFifo::SetFirstPlxEvent(int32_t first) { m_bFirstPlxEvent = first != 0; }

int32_t CEventChannelFifo::EventCount() const {
  // A count above INT32_MAX becomes 0.
  return m_dwMaxEvents <= 2147483647u ? static_cast<int32_t>(m_dwMaxEvents) : 0;
}

SStatus CEventChannelFifo::StoreEvent(const void* data, uint32_t timeStamp, const char* sourceName) {
  if (!data) {
    ReportError("Null Pointer", 1000, __LINE__, sourceName);
    return SStatus(eNullPointer);
  }
  // Only the first 16-bit word is read, so data must hold at least 2 bytes.
  const int16_t value = le::GetI16(data, 0);
  if (m_bTraceOn)
    TraceLine("%-10u | SetData  TS %u  Time %f  Value %d\n", GetTickCount32(), timeStamp,
              timeStamp / GetSamplingRate(), static_cast<int>(value));
  // A full queue loses its oldest event to the new one.
  if (IsFull() && WritesEvents()) ++m_Loss.pushedOut;
  uint8_t* slot = TakeSlot();
  if (!slot) {
    ReportError("", eNotCreated, __LINE__, sourceName);
    return SStatus(eNotCreated);
  }
  le::PutU32(slot, 0, timeStamp);
  le::PutI16(slot, 4, value);
  return SStatus(eOK);
}

void CEventChannelFifo::DropUnwritten() {
  // Channels whose queued events are not written lose nothing, and their queue is left as it is.
  if (!WritesEvents() || GetCount() == 0) return;
  WriteTraceF(kLogTrace, "Unwritten %d\n", GetCount());
  m_Loss.outside += static_cast<uint64_t>(GetCount());
  while (GetCount() > 0) Pop();
}

uint8_t* CEventChannelFifo::EventAt(int32_t index, uint32_t* timeStamp, int16_t* value) {
  if (index >= GetCount()) return nullptr;
  uint8_t* element = GetAt(index);
  if (!element) return nullptr;
  if (timeStamp) *timeStamp = le::GetU32(element, 0);
  if (value) *value = le::GetI16(element, 4);
  return element;
}

void CEventChannelFifo::AddValueTo(CHashTable* values, uint32_t engineTimeStamp, double masterRate,
                                   const char* sourceName) {
  if (!values) {
    ReportError("Null Pointer", 1000, __LINE__, sourceName);
    return;
  }
  // The engine time stamp in the channel's own clock.
  const uint32_t own = TruncateToU32(GetSamplingRate() * (engineTimeStamp / masterRate));
  int16_t value = 0;
  for (int32_t i = 0; i < GetCount(); ++i) {
    uint32_t ts = 0;
    int16_t blockValue = 0;
    // Scans in queue order and stops at the first event at or after that time. With no earlier
    // event the value stays 0.
    if (!EventAt(i, &ts, &blockValue) || ts >= own) break;
    value = blockValue;
  }
  // The key is the channel id cut to 16 bits. ValueOfTableEntry reads the value back out of the
  // pointer field.
  values->Add(static_cast<int16_t>(GetChannelId()), reinterpret_cast<void*>(static_cast<intptr_t>(value)));
}

void CEventChannelFifo::Dump() {
  WriteTrace(kLogTrace, "**********************      Event Channel     **********************\n");
  WriteTraceF(kLogTrace, "m_nConvertContinuousTS_____________%d\n", TruncateToI32(m_nConvertContinuousTS));
  WriteTraceF(kLogTrace, "m_fConvertASDTS____________________%f\n", m_fConvertASDTS);
  WriteTraceF(kLogTrace, "m_dwMaxEvents______________________%d\n", static_cast<int32_t>(m_dwMaxEvents));
  WriteTraceF(kLogTrace, "m_nBlocksCount_____________________%d\n", m_nBlocksCount);
  WriteTraceF(kLogTrace, "m_uLastSavedTimeStamp______________%u\n", m_uLastSavedTimeStamp);
  WriteTraceF(kLogTrace, "m_uPlxLastDigitalTimeStamp_________%u\n", m_uPlxLastDigitalTimeStamp);
  m_Params.Dump();
  WriteTraceF(kLogTrace, "BlocksInFifo_______________________%d\n", GetCount());
  for (int32_t i = 0; i < GetCount(); ++i) {
    uint32_t id = 0, count = 0, timeStamp = 0;
    uint8_t unit = 0;
    // Goes through the virtual GetBlockAt. In this base it returns null, so the fields print as 0.
    void* data = GetBlockAt(i, &id, &count, &timeStamp, &unit);
    WriteTraceF(kLogTrace, "\tBlock%d\t\tID %u\t\tTimestamp %u\t\tSize %u\t\tDataPointer %u\n", i, id, timeStamp,
                count, LowAddressBits(data));
  }
}
