#pragma once

#include <cstdint>

#include "engine/AnalogChannelFifo.h"

// FIFO of a continuous channel (and of a compact digital one): each element
// holds 6 spare bytes, u32 samples in the block, u16 samples already written,
// u32 time stamp of the first sample, block-size 16-bit samples, then 4 spare
// bytes. A block written whole gets its records formed around its samples and
// goes out as one piece per file: the map record's head over the written
// count and time stamp and its time stamp after the last sample, the Plexon
// block's header over the 16 bytes before the samples. Blocks shorter
// than the block size keep their own length; a longer block enlarges the
// elements. Partial writes are remembered, so a block cut by a window
// boundary is written in parts without a gap or a repeat.
//
// A compact digital channel is read back as a digital channel: each of its
// samples is written as a digital record (time stamp, then the value), and
// it has no Plexon channel.
class CContinuousChannelFifo : public CAnalogChannelFifo {
 public:
  static constexpr int32_t kCountAt = 6;
  static constexpr int32_t kWrittenAt = 10;
  static constexpr int32_t kTimeStampAt = 12;
  static constexpr int32_t kElementHeadBytes = 16;
  // Bytes of an element besides its samples.
  static constexpr int32_t kElementExtraBytes = kElementHeadBytes + static_cast<int32_t>(kStampBytes);

  explicit CContinuousChannelFifo(const CChannelParams& params);

  int Create() override;
  // A block longer than the block size rebuilds the FIFO for blocks of that
  // length, keeping the queued blocks, the block count and the Plexon time
  // factor; blocks above kMaxBlockSize are refused with
  // eNoEnoughSpaceInBuffer. A block of no samples is ignored.
  SStatus SetData(int32_t id, const void* data, uint32_t count, uint32_t timeStamp, uint8_t unit) override;
  void* GetBlockAt(int32_t index, uint32_t* id, uint32_t* count, uint32_t* timeStamp, uint8_t* unit) override;
  uint32_t GetWrittenSamples(int32_t index) override;
  void SetWrittenSamples(int32_t index, uint32_t samples) override;

 protected:
  using CAnalogChannelFifo::SetData;

  bool IsCompactDigital() const { return m_Params.GetType() == eChannelCompactDigital; }
  bool FormsRecordsInPlace() override { return !IsCompactDigital(); }
  bool WritesPlexonBlocks() override;
  SStatus WriteRun(SOutputSlot* slots, uint32_t slotCount, uint8_t* head, uint8_t* samples, uint32_t count,
                   uint32_t timeStamp, uint32_t from, uint32_t to, double rate) override;

 private:
  // Rebuilds the FIFO for blocks of blockSize samples and queues the held
  // blocks again; 0 (with the old geometry back) when that fails.
  int Enlarge(uint32_t blockSize);
};
