/*
 * Supplies the do-nothing defaults of the engine's channel-less FIFOs. Push takes a slot without
 * filling it, the SetData and gated-write overloads return eOK, and the channel lookups and the
 * block and command getters return 0 or null. Subclasses such as CCommandsFifo override what they
 * use. DumpHead writes the lines that start their dumps.
 */
#include "engine/EngineFifo.h"

#include "common/DatedTrace.h"
#include "engine/FifoWindow.h"

// The caller fills the returned slot itself; the result is null when TakeSlot has none.
uint8_t* CEngineFifo::Push(const void* /*element*/) { return TakeSlot(); }

SStatus CEngineFifo::WriteGatedWindow(uint32_t /*from*/, uint32_t /*to*/, SOutputSlot* /*slots*/,
                                      uint32_t /*slotCount*/, CChannelFifo* /*gate*/, double /*masterRate*/) {
  return SStatus(eOK);
}

SStatus CEngineFifo::SetData(const void* /*record*/) { return SStatus(eOK); }

SStatus CEngineFifo::SetData(int32_t /*id*/, const void* /*data*/, uint32_t /*count*/, uint32_t /*timeStamp*/,
                             uint8_t /*unit*/) {
  return SStatus(eOK);
}

double CEngineFifo::GetSamplingRate() { return 0.0; }

uint32_t CEngineFifo::GetChannelId() { return 0; }

uint32_t CEngineFifo::GetDigitalChannel() { return 0; }

void* CEngineFifo::GetBlockAt(int32_t /*index*/, uint32_t* /*id*/, uint32_t* /*count*/, uint32_t* /*timeStamp*/,
                              uint8_t* /*unit*/) {
  return nullptr;
}

void* CEngineFifo::PopCommand(uint32_t* /*timeStamp*/, int32_t* /*command*/) { return nullptr; }

void* CEngineFifo::GetCommandAt(int32_t /*index*/, uint32_t* /*timeStamp*/, int32_t* /*command*/) { return nullptr; }

void CEngineFifo::DumpHead(const char* title) {
  WriteTrace(kLogTrace, title);
  // Truncated to int32 to match %d.
  WriteTraceF(kLogTrace, "m_nConvertContinuousTS_____________%d\n", TruncateToI32(m_nConvertContinuousTS));
  WriteTraceF(kLogTrace, "m_fConvertASDTS____________________%f\n", m_fConvertASDTS);
}
