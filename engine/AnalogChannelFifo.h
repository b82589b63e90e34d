#pragma once

#include <cstdint>

#include "engine/ChannelFifo.h"
#include "engine/ChannelParams.h"
#include "platform/LeBytes.h"

// FIFO of an analog channel: each element one block of block-size 16-bit
// samples followed by the u32 channel time stamp of its first sample. Its
// window writer writes continuous data, a block in parts where the window
// cuts it. Base of the continuous and level FIFOs.
class CAnalogChannelFifo : public CChannelFifo {
 public:
  // Block sizes above this are refused: partial-write counts and Plexon word
  // counts are 16-bit.
  static constexpr uint32_t kMaxBlockSize = 16383;

  explicit CAnalogChannelFifo(const CChannelParams& params);

  // Takes the next slot without copying anything into it.
  uint8_t* Push(const void* element) override;
  void SetChannelParams(const CChannelParams& params) override;
  // Nothing written; eOK with both values 0.
  SStatus WriteGatedWindow(uint32_t from, uint32_t to, SOutputSlot* slots, uint32_t slotCount, CChannelFifo* gate,
                           double masterRate) override;
  // Writes what lies in [from, to] (channel clock) into the served slots and
  // removes written and stale blocks; with cut 1 also the part of a block
  // inside the window. m_nValue2 is the last time stamp written (to when
  // nothing is). eNotCreated when the first enabled slot has no file.
  SStatus WriteWindow(uint32_t from, uint32_t to, SOutputSlot* slots, uint32_t slotCount, int32_t cut,
                      double masterRate) override;
  int Create() override;
  SStatus SetData(const void* record) override;
  // Stores a block of at most block-size samples (the rest of the element is
  // zeroed); a longer block is refused with eNoEnoughSpaceInBuffer.
  SStatus SetData(int32_t id, const void* data, uint32_t count, uint32_t timeStamp, uint8_t unit) override;
  double GetSamplingRate() final;
  uint32_t GetChannelId() final;
  uint32_t GetDigitalChannel() final;
  void* GetBlockAt(int32_t index, uint32_t* id, uint32_t* count, uint32_t* timeStamp, uint8_t* unit) override;
  void* PopCommand(uint32_t* timeStamp, int32_t* command) override;
  void* GetCommandAt(int32_t index, uint32_t* timeStamp, int32_t* command) override;
  CChannelParams* GetChannelParams() override;
  void Dump() override;
  // Samples of element i already written by a partial write; only the
  // continuous FIFO records them.
  virtual uint32_t GetWrittenSamples(int32_t index);
  virtual void SetWrittenSamples(int32_t index, uint32_t samples);

  // Blocks that fill the feedback window, plus one; 0 when that is not a
  // usable element count.
  static int32_t FeedbackBlocks(const CChannelParams& params);
  // 2 x block size + extra bytes; 0 for a block size above kMaxBlockSize.
  static int32_t SampleElementBytes(uint32_t blockSize, int32_t extraBytes);
  bool GetFirstUnwritten(uint32_t& timeStamp) override {
    SQueuedBlock block;
    for (int32_t i = 0; QueuedBlockAt(i, block); ++i) {
      if (block.m_dwWritten >= block.m_dwCount) continue;
      timeStamp = block.m_dwTimeStamp + block.m_dwWritten;
      return true;
    }
    return false;
  }

 protected:
  // The queue of blocks: elements of a block's samples plus extraBytes, as
  // many as fill the feedback window, on a growing ring (blocks leave a
  // window after intake).
  int CreateSampleQueue(int32_t extraBytes);
  using CChannelFifo::SetData;

  // One queued block as the window writer reads it.
  struct SQueuedBlock {
    uint8_t* m_pSamples = nullptr;
    uint32_t m_dwCount = 0;
    uint32_t m_dwTimeStamp = 0;  // of its first sample
    uint32_t m_dwWritten = 0;    // samples written by a partial write
  };
  // Where the window writer finds a queued block's fields in its element.
  struct SBlockLayout {
    int32_t m_nSamplesAt = 0;     // the first sample
    int32_t m_nCountAt = -1;      // u32 samples in the block; -1: the element is full of samples
    int32_t m_nWrittenAt = -1;    // u16 samples written by a partial write; -1: none
    int32_t m_nTimeStampAt = -1;  // u32 time stamp of the first sample; -1: after the samples
  };
  // Block index with its written samples; false when there is none.
  bool QueuedBlockAt(int32_t index, SQueuedBlock& block) {
    uint8_t* element = index < GetCount() ? GetAt(index) : nullptr;
    if (!element) return false;
    const SBlockLayout& at = m_BlockLayout;
    block.m_pSamples = element + at.m_nSamplesAt;
    block.m_dwCount = at.m_nCountAt < 0 ? ElementSamples(at.m_nSamplesAt + 4) : le::GetU32(element, at.m_nCountAt);
    block.m_dwWritten = at.m_nWrittenAt < 0 ? 0 : le::GetU16(element, at.m_nWrittenAt);
    block.m_dwTimeStamp = le::GetU32(element, at.m_nTimeStampAt >= 0 ? static_cast<size_t>(at.m_nTimeStampAt)
                                                                     : at.m_nSamplesAt + 2 * size_t{block.m_dwCount});
    return true;
  }
  // Whether a block written whole has its records formed in its element (see
  // WriteBlock's inPlace).
  virtual bool FormsRecordsInPlace() { return false; }

  // Samples an element of this FIFO holds, from its geometry.
  uint32_t ElementSamples(int32_t extraBytes) const {
    return m_nElementSize > extraBytes ? static_cast<uint32_t>(m_nElementSize - extraBytes) / 2 : 0;
  }
  // Writes count samples starting at time stamp ts as one record.
  virtual SStatus WriteRun(SOutputSlot* slots, uint32_t slotCount, uint8_t* head, uint8_t* samples, uint32_t count,
                           uint32_t timeStamp, uint32_t from, uint32_t to, double rate);
  // Trace line of SetData; the unit only for the analog and level kinds.
  void TraceSetData(uint32_t count, uint32_t timeStamp, const uint8_t* unit);
  // Stores count samples at samplesOffset of the next slot, zeroes the rest
  // of the block, puts the time stamp after it and, when given, the unit as
  // the element's first u16. Refuses a block longer than the element holds.
  SStatus StoreSamples(const void* data, uint32_t count, uint32_t timeStamp, int32_t samplesOffset,
                       const uint8_t* unit);

  CChannelParams m_Params;
  SBlockLayout m_BlockLayout;
};
