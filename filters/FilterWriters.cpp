/*
 * Implements CFilter's byte-level input and output: records are copied into one held output pipe
 * block at a time and spill into the next block when they do not fit. ReserveOutput must run
 * before PutBytes; it checks that the record fits in one block size and that a second free block
 * exists when it spills. FlushOutput commits the held block. Data records split across input
 * blocks are read, skipped or streamed to the output by ConsumePayload, which walks the input
 * blocks and keeps m_uPayloadLeft and m_pPayload current.
 */
#include <bit>
#include <cstring>

#include "filters/Filter.h"
#include "filters/PipeRecords.h"

// Samples are written from memory as they lie: little-endian i16.
static_assert(std::endian::native == std::endian::little);

// Copies at most what is left of the current input block and advances the read offset; 0 when no
// block is held.
size_t CFilter::ReadBytes(void* destination, size_t count) {
  if (m_pInputBlock == nullptr) return 0;
  const uint32_t length = m_pInputPipe->GetReadBlockLength();
  const size_t available = length > m_uReadOffset ? length - m_uReadOffset : 0;
  const size_t n = count < available ? count : available;
  std::memcpy(destination, m_pInputBlock + m_uReadOffset, n);
  m_uReadOffset += static_cast<uint32_t>(n);
  return n;
}

size_t CFilter::WriteBytes(const void* source, size_t count) {
  if (m_pOutputBlock == nullptr) return 0;
  const uint32_t blockSize = static_cast<uint32_t>(m_pOutputPipe->GetBlockSize());
  const size_t room = blockSize > m_uWriteOffset ? blockSize - m_uWriteOffset : 0;
  const size_t n = count < room ? count : room;
  std::memcpy(m_pOutputBlock + m_uWriteOffset, source, n);
  m_uWriteOffset += static_cast<uint32_t>(n);
  return n;
}

int CFilter::FlushOutput() {
  if (m_pOutputPipe == nullptr || m_pOutputBlock == nullptr) return eNullPointer;
  // Commits only the bytes written so far, then releases the block so the next write fetches a new
  // one.
  m_pOutputPipe->SetWriteBlockLength(m_uWriteOffset);
  m_pOutputPipe->CommitWriteBlock();
  m_pOutputBlock = nullptr;
  m_uWriteOffset = 0;
  return eOK;
}

int CFilter::ReserveOutput(size_t total) {
  const size_t blockSize = static_cast<size_t>(m_pOutputPipe->GetBlockSize());
  // A record larger than one block can never fit, so this fails with a stored error instead of
  // waiting for room.
  if (total > blockSize) return Fail(eNoEnoughSpaceInBuffer);
  if (m_pOutputBlock == nullptr) {
    int lastFree = 0;
    m_pOutputBlock = m_pOutputPipe->GetWriteBlock(lastFree);
    m_uWriteOffset = 0;
    if (m_pOutputBlock == nullptr) return eNoEnoughSpaceInPipe;
  }
  const size_t room = blockSize - m_uWriteOffset;
  // Example: block size 512, offset 400 and total 200 leave room 112, so 112 bytes go here and 88
  // spill into the next block.
  if (total <= room) return eOK;
  // The held block counts among the free ones.
  if (m_pOutputPipe->GetFreeCount() < 2) return eNoEnoughSpaceInPipe;
  // With fewer bytes left than a record head, the block is committed early so no head is split
  // across blocks.
  if (room < piperec::kHeadSize) {
    FlushOutput();
    int lastFree = 0;
    m_pOutputBlock = m_pOutputPipe->GetWriteBlock(lastFree);
  }
  return eOK;
}

void CFilter::PutBytes(const uint8_t* source, size_t count) {
  while (count > 0) {
    const size_t n = WriteBytes(source, count);
    source += n;
    count -= n;
    if (count > 0) {
      FlushOutput();
      int lastFree = 0;
      m_pOutputBlock = m_pOutputPipe->GetWriteBlock(lastFree);
      if (m_pOutputBlock == nullptr) return;  // ReserveOutput made sure of the room
    }
  }
}

int CFilter::WriteRecord(const uint8_t* record) {
  // OnWriteRecord sees every record offered, even one rejected below.
  OnWriteRecord(record);
  if (m_pOutputPipe == nullptr) return eNullPointer;
  const uint16_t size = piperec::GetSize(record);
  if (size < piperec::kHeadSize || (size & 1) != 0) return Fail(eInvalidFormat);
  const int rc = ReserveOutput(size);
  if (rc != eOK) return rc;
  PutBytes(record, size);
  return eOK;
}

int CFilter::WriteRecordWithData(const uint8_t* header, const int16_t* samples, size_t count) {
  if (m_pOutputPipe == nullptr) return eNullPointer;
  const int rc = ReserveOutput(piperec::kDataHeaderSize + 2 * count);
  if (rc != eOK) return rc;
  PutBytes(header, piperec::kDataHeaderSize);
  // The samples go out as their memory bytes, little-endian by the static_assert.
  PutBytes(reinterpret_cast<const uint8_t*>(samples), 2 * count);
  return eOK;
}

int CFilter::WriteDataRecordPassThrough(const uint8_t* header, const uint8_t* payload, size_t count) {
  if (m_pOutputPipe == nullptr) return eNullPointer;
  // Only the unread payload of the current fragmented data record can be streamed, and it must
  // start exactly at the read position.
  if (!m_bFragment || !m_bDataRecord || m_pInputBlock == nullptr || payload != m_pInputBlock + m_uReadOffset ||
      2 * count > m_uPayloadLeft)
    return Fail(eIllegalValues);
  const int rc = ReserveOutput(piperec::kDataHeaderSize + 2 * count);
  if (rc != eOK) return rc;
  PutBytes(header, piperec::kDataHeaderSize);
  // Moves the payload from input to output block by block, advancing both offsets.
  return ConsumePayload(2 * count, nullptr, true);
}

int CFilter::PassCurrentRecord() {
  // A data record split across input blocks is streamed with its header; any other record is
  // written whole from its buffer.
  if (m_bFragment && m_bDataRecord) return WriteDataRecordPassThrough(m_RecordBuffer, m_pPayload, m_uPayloadLeft / 2);
  return WriteRecord(GetCurrentRecord());
}

int CFilter::CopyPayload(void* destination, size_t bytes) {
  const uint8_t* record = GetCurrentRecord();
  if (piperec::GetType(record) != 'd') return Fail(eIllegalValues);
  if (m_bFragment) {
    if (bytes > m_uPayloadLeft) return Fail(eInvalidFormat);
    return ConsumePayload(bytes, static_cast<uint8_t*>(destination), false);
  }
  if (bytes > piperec::GetSize(record) - static_cast<size_t>(piperec::kDataHeaderSize)) return Fail(eInvalidFormat);
  std::memcpy(destination, record + piperec::kDataHeaderSize, bytes);
  return eOK;
}

int CFilter::SkipPayload() {
  if (!m_bFragment || !m_bDataRecord) return eOK;
  return ConsumePayload(m_uPayloadLeft, nullptr, false);
}

int CFilter::ConsumePayload(size_t bytes, uint8_t* destination, bool toOutput) {
  while (bytes > 0) {
    const uint32_t length = m_pInputPipe->GetReadBlockLength();
    // At a block's end the next input block is taken; failure to get one is a format error.
    if (m_uReadOffset >= length) {
      // Framing made sure that the next block is committed and holds the rest.
      if (!NextInputBlock()) return Fail(eInvalidFormat);
      continue;
    }
    const size_t n = bytes < length - m_uReadOffset ? bytes : length - m_uReadOffset;
    const uint8_t* source = m_pInputBlock + m_uReadOffset;
    if (toOutput) PutBytes(source, n);
    if (destination != nullptr) {
      std::memcpy(destination, source, n);
      destination += n;
    }
    m_uReadOffset += static_cast<uint32_t>(n);
    m_uPayloadLeft -= static_cast<uint32_t>(n);
    bytes -= n;
  }
  // m_pPayload is left at the new read position so a later pass-through starts where this one
  // stopped.
  m_pPayload = m_pInputBlock + m_uReadOffset;
  return eOK;
}
