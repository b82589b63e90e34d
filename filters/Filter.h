#pragma once

#include <cstddef>
#include <cstdint>

#include "filters/ErrorSupport.h"
#include "filters/Params.h"
#include "filters/Pipe.h"

// The interface of a pipeline stage.
class AFilter : public CErrorSupport {
 public:
  ~AFilter() override = default;

  virtual int SetInputPipe(IPipe* pipe) = 0;
  virtual int SetOutputPipe(IPipe* pipe) = 0;
  // Checks the parameters' type id (-2 for null, 51 for a wrong one), takes them, allocates.
  virtual int Init(AParams* params) = 0;
  virtual int Close() = 0;
  virtual int Process() = 0;
  // Handles the current record: 0 to go on, nonzero to stop Process with that code.
  virtual int ProcessRecord() = 0;
  virtual int FlushOutput() = 0;
  virtual int SetFlag() = 0;
  virtual int ClearFlag() = 0;
  virtual size_t ReadBytes(void* destination, size_t count) = 0;
  virtual size_t WriteBytes(const void* source, size_t count) = 0;
};

// Base of every stage: takes records out of the input pipe one at a time,
// reassembling a record that continues into the next block, hands each to
// ProcessRecord and writes whole records into the output pipe.
//
// Framing rules: records follow each other with no gap; a record's first 4
// bytes never cross a block end; a record continues into at most one further
// block. A record that breaks them (size below 4, odd, a 'd' record under 14
// bytes, a head split by a block end, more bytes than the next block holds)
// stops Process with 3; a record that continues into the next block and is
// longer than the 1000-byte record buffer (other than 'd') stops it with 30.
//
// A record that ProcessRecord refuses is offered again on the next call: a
// whole one from the input block, a reassembled one from the record buffer.
// ProcessRecord must not consume any sample of a 'd' record it refuses.
//
// Writers never leave part of a record in the pipe: a record that does not fit
// the room left in the output block and the free blocks is refused with 55
// before a byte is written; a record larger than a block is refused with 30.
class CFilter : public AFilter {
 public:
  static constexpr size_t kRecordBufferSize = 1000;

  CFilter();
  ~CFilter() override;
  CFilter(const CFilter&) = delete;
  CFilter& operator=(const CFilter&) = delete;

  int SetInputPipe(IPipe* pipe) override;
  int SetOutputPipe(IPipe* pipe) override;
  // Drain form (default): every record available; 56 once the input is
  // drained, after committing a partly filled output block. One-record form:
  // at most one record, or the move to the next block, per call.
  int Process() override;
  // Commits the output block with the bytes written; -2 without output pipe or block.
  int FlushOutput() override;
  int SetFlag() override;
  int ClearFlag() override;
  // Copies from the input block at the read offset, at most to the block's length.
  size_t ReadBytes(void* destination, size_t count) override;
  // Copies into the output block at the write offset, at most to the block's end.
  size_t WriteBytes(const void* source, size_t count) override;

  // Writes a reassembled 'd' record: its 14-byte header, then count samples
  // taken from the input pipe at payload (the current payload position).
  virtual int WriteDataRecordPassThrough(const uint8_t* header, const uint8_t* payload, size_t count);
  // Calls OnWriteRecord, then writes the whole record.
  virtual int WriteRecord(const uint8_t* record);
  // Percentage of the input read; -1.0 for stages that do not know.
  virtual double GetProgress();
  // Writes a 14-byte 'd' header and count samples from memory.
  virtual int WriteRecordWithData(const uint8_t* header, const int16_t* samples, size_t count);

  void SetDrainInput(bool drain) { m_bDrainInput = drain; }

 protected:
  virtual void OnWriteRecord(const uint8_t* record) {}

  // The record being processed: in place in the input block, or in the
  // record buffer when reassembled (for a 'd' record only its header).
  const uint8_t* GetCurrentRecord() const;
  uint16_t GetCurrentRecordSize() const;
  // Writes the current record on unchanged, whole or reassembled.
  int PassCurrentRecord();
  // Copies bytes of the current 'd' record's samples (consumed, for a
  // reassembled record) into destination; 3 when fewer remain.
  int CopyPayload(void* destination, size_t bytes);
  // Consumes what is left of a reassembled 'd' record's samples.
  int SkipPayload();

  uint8_t* m_pInputBlock = nullptr;
  uint32_t m_uReadOffset = 0;
  uint8_t* m_pOutputBlock = nullptr;
  uint32_t m_uWriteOffset = 0;
  IPipe* m_pOutputPipe = nullptr;
  IPipe* m_pInputPipe = nullptr;
  int m_nFlag = 0;
  bool m_bFragment = false;  // the current record was reassembled from two blocks
  uint8_t m_RecordBuffer[kRecordBufferSize] = {};
  bool m_bDataRecord = false;           // the reassembled record is a 'd' record
  const uint8_t* m_pPayload = nullptr;  // first sample of a reassembled 'd' record
  bool m_bDrainInput = true;

 private:
  // Frames the record at the read offset and hands it to ProcessRecord.
  int FrameRecord();
  int ProcessWholeRecord(uint16_t size);
  int ReassembleRecord(uint16_t size, uint32_t remaining);
  // Hands the reassembled record to ProcessRecord; keeps it pending on failure.
  int OfferReassembled();
  // Length of the held input block; false when it exceeds the block size.
  bool InputBlockLength(uint32_t& length);
  // Releases the input block and takes the next committed one (read offset 0).
  bool NextInputBlock();
  int Drained();
  int FormatError() { return Fail(eInvalidFormat); }

  // Takes an output block and makes sure `total` bytes fit, starting a new
  // block when fewer than 4 bytes are left; 55 (nothing written) when not.
  int ReserveOutput(size_t total);
  // Writes bytes reserved by ReserveOutput, crossing into a new block as needed.
  void PutBytes(const uint8_t* source, size_t count);
  // Consumes payload bytes of a reassembled 'd' record, copying them to
  // destination or to the output (PutBytes) when given.
  int ConsumePayload(size_t bytes, uint8_t* destination, bool toOutput);

  bool m_bPending = false;         // a reassembled record refused by ProcessRecord
  uint32_t m_uPendingAdvance = 0;  // read offset after a reassembled record other than 'd'
  uint32_t m_uPayloadLeft = 0;     // sample bytes of a reassembled 'd' record not yet consumed
};
