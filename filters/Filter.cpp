/*
 * Runs the base stage's framing loop: Process takes input blocks from the pipe, and FrameRecord
 * checks each record's head and hands the record to ProcessRecord. A record that runs past its
 * block end is reassembled. A non-'d' record is copied whole into the record buffer. A 'd' record
 * puts only its header there, and its samples are read from the next block through the payload
 * pointer. A refused reassembled record stays pending and is offered first on the next Process
 * call.
 */
#include "filters/Filter.h"

#include <cstring>

#include "filters/PipeRecords.h"

CFilter::CFilter() = default;

CFilter::~CFilter() {
  // Pipes belong to the pipeline's owner.
  m_pInputBlock = nullptr;
  m_pOutputBlock = nullptr;
  m_pInputPipe = nullptr;
  m_pOutputPipe = nullptr;
}

int CFilter::SetInputPipe(IPipe* pipe) {
  // Clears the stored status first, so a failure stored earlier does not hide this call's result.
  ClearError();
  if (pipe == nullptr) return Fail(eNullPointer);
  if (m_pInputPipe != nullptr) return Fail(eUnSupportedMultiPipes);
  m_pInputPipe = pipe;
  return eOK;
}

int CFilter::SetOutputPipe(IPipe* pipe) {
  ClearError();
  if (pipe == nullptr) return Fail(eNullPointer);
  if (m_pOutputPipe != nullptr) return Fail(eUnSupportedMultiPipes);
  m_pOutputPipe = pipe;
  return eOK;
}

int CFilter::SetFlag() {
  m_nFlag = 1;
  return eOK;
}

int CFilter::ClearFlag() {
  m_nFlag = 0;
  return eOK;
}

double CFilter::GetProgress() { return -1.0; }

const uint8_t* CFilter::GetCurrentRecord() const {
  // A reassembled record is read from the record buffer; a whole one in place at the read offset.
  return m_bFragment ? m_RecordBuffer : m_pInputBlock + m_uReadOffset;
}

uint16_t CFilter::GetCurrentRecordSize() const { return piperec::GetSize(GetCurrentRecord()); }

bool CFilter::InputBlockLength(uint32_t& length) {
  length = m_pInputPipe->GetReadBlockLength();
  // Process treats a length above the block size as a format error.
  return length <= static_cast<uint32_t>(m_pInputPipe->GetBlockSize());
}

bool CFilter::NextInputBlock() {
  m_pInputPipe->ReleaseReadBlock();
  m_pInputBlock = m_pInputPipe->GetReadBlock();
  m_uReadOffset = 0;
  return m_pInputBlock != nullptr;
}

int CFilter::Process() {
  if (m_pInputPipe == nullptr) return Fail(eNullPointer);
  if (m_bPending) {
    const int rc = OfferReassembled();
    // In one-record form, handling the pending record is the call's only step.
    if (rc != eOK || !m_bDrainInput) return rc;
  }
  if (m_pInputBlock == nullptr) {
    m_pInputBlock = m_pInputPipe->GetReadBlock();
    m_uReadOffset = 0;
    // With no block, drain form commits partial output and reports 56; one-record form reports an
    // empty pipe without flushing.
    if (m_pInputBlock == nullptr) return m_bDrainInput ? Drained() : eEmptyPipe;
  }
  while (true) {
    uint32_t length = 0;
    if (!InputBlockLength(length) || m_uReadOffset > length) return FormatError();
    if (m_uReadOffset == length) {
      const bool more = NextInputBlock();
      // One-record form counts the move to the next block as the call's one step.
      if (!m_bDrainInput) return eOK;
      if (!more) return Drained();
      continue;
    }
    const int rc = FrameRecord();
    // eEmptyPipe, as when a split record's next block is not committed yet, ends a drain run like
    // an empty pipe; nothing was consumed, so the record is framed again later.
    if (rc == eEmptyPipe && m_bDrainInput) return Drained();
    if (rc != eOK || !m_bDrainInput) return rc;
  }
}

int CFilter::Drained() {
  if (m_pOutputBlock != nullptr && m_uWriteOffset > 0) FlushOutput();
  m_pOutputBlock = nullptr;
  m_uWriteOffset = 0;
  return eEmptyPipe;
}

int CFilter::FrameRecord() {
  uint32_t length = 0;
  InputBlockLength(length);
  const uint32_t remaining = length - m_uReadOffset;
  if (remaining < piperec::kHeadSize) return FormatError();
  const uint8_t* record = m_pInputBlock + m_uReadOffset;
  const uint16_t size = piperec::GetSize(record);
  // Example: a size of 3 or 15 fails here; a 'd' record must also hold its 14-byte header.
  if (size < piperec::kHeadSize || (size & 1) != 0) return FormatError();
  if (piperec::GetType(record) == 'd' && size < piperec::kDataHeaderSize) return FormatError();
  // A record that fits in this block is processed in place; otherwise it continues into the next
  // block.
  if (size <= remaining) return ProcessWholeRecord(size);
  return ReassembleRecord(size, remaining);
}

int CFilter::ProcessWholeRecord(uint16_t size) {
  m_bFragment = false;
  m_bDataRecord = false;
  m_pPayload = nullptr;
  const int rc = ProcessRecord();
  if (rc != eOK) return rc;
  // The read offset moves only after ProcessRecord accepts, so a refused whole record is framed
  // again on the next call.
  m_uReadOffset += size;
  return eOK;
}

int CFilter::ReassembleRecord(uint16_t size, uint32_t remaining) {
  const uint8_t* record = m_pInputBlock + m_uReadOffset;
  const bool data = piperec::GetType(record) == 'd';
  if (!data && size > kRecordBufferSize) return Fail(eNoEnoughSpaceInBuffer);
  // The rest of the record is in the second committed block; until that block exists, the call
  // waits with nothing consumed.
  if (m_pInputPipe->GetUsedCount() < 2) return eEmptyPipe;
  if (size - remaining > m_pInputPipe->GetCommittedLength(1)) return FormatError();

  m_bFragment = true;
  m_bDataRecord = data;
  if (data) {
    const uint32_t header = piperec::kDataHeaderSize;
    const uint32_t first = remaining < header ? remaining : header;
    std::memcpy(m_RecordBuffer, record, first);
    // A 'd' header split by the block end is completed from the next block: with 10 bytes here, 4
    // more are copied and reading resumes at offset 4 there.
    if (remaining <= header) {
      NextInputBlock();
      std::memcpy(m_RecordBuffer + first, m_pInputBlock, header - first);
      m_uReadOffset = header - first;
    } else {
      m_uReadOffset += header;
    }
    // Example: a 200-byte 'd' record leaves 186 sample bytes to consume.
    m_uPayloadLeft = size - header;
  } else {
    std::memcpy(m_RecordBuffer, record, remaining);
    NextInputBlock();
    std::memcpy(m_RecordBuffer + remaining, m_pInputBlock, size - remaining);
    // After a non-'d' record, reading resumes in the new block just past its tail.
    m_uPendingAdvance = size - remaining;
  }
  return OfferReassembled();
}

int CFilter::OfferReassembled() {
  m_bFragment = true;
  m_pPayload = m_bDataRecord ? m_pInputBlock + m_uReadOffset : nullptr;
  const int rc = ProcessRecord();
  // Kept pending on refusal so Process offers it again before reading anything further.
  m_bPending = rc != eOK;
  if (m_bPending) return rc;
  // A 'd' record's unread samples are skipped, so reading resumes after the record.
  if (m_bDataRecord) return SkipPayload();
  m_uReadOffset = m_uPendingAdvance;
  return eOK;
}
