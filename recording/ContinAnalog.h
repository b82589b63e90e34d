#pragma once

#include <cstdint>
#include <deque>

#include "recording/Board.h"
#include "recording/Channel.h"

// An erase interval of old continuous files: sample indexes, both inclusive.
struct CErase {
  int32_t m_nFirst = 0;
  int32_t m_nLast = 0;
};

// What TakeNextBlock gives: the running index after the block and the samples
// that belong at the current index.
struct SNextBlock {
  uint32_t nextIndex = 0;
  int count = 0;
  bool takesErase = false;  // the block reaches the oldest erase interval
};

class CContinAnalog : public AChanAnalog {
 public:
  CContinAnalog(int16_t number, CBoard* board, float segmentMs = 0.0f);

  void ReadDefinition(const maprec::SMapChannel& record) override;
  // Asked for every item: the item length of newer files, the old-file
  // block size otherwise.
  int GetItemLength() const override { return HasTimeStampedItems() ? m_uItemLength : m_nOldBlockSamples; }
  int GetSamplesPerBlock() const override { return GetItemLength(); }
  // Newer files (and every map format above 3) give each item its time stamp;
  // older ones place blocks by a running index.
  bool HasTimeStampedItems() const { return m_pBoard && m_pBoard->HasTimeStampedContinuousItems(); }
  const char* GetKindName() const override { return "ContinAnalog"; }
  using AChanAnalog::AsContinuous;
  CContinAnalog* AsContinuous() override { return this; }

  // Block layout of old files from the segment length and the rate.
  void ComputeOldBlocks();
  void SetSegmentMs(float ms);
  void AddErase(int32_t first, int32_t last) { m_aEraseList.push_back({first, last}); }
  SNextBlock TakeNextBlock();
  // Old files: where a block's samples go by the running index, as the text
  // prints them: one piece, or two when an erase interval began inside it.
  // held: the samples the block holds. Moves the running index on.
  struct SOldBlockPieces {
    int pieces = 0;
    uint32_t index[2]{};  // sample index of the piece's first sample
    uint32_t first[2]{};  // its first sample in the block
    uint32_t count[2]{};
    // Where the block lies: its first sample's index and one past its last.
    uint32_t FirstIndex() const { return index[0]; }
    int64_t EndIndex() const { return pieces == 0 ? index[0] : int64_t(index[pieces - 1]) + count[pieces - 1]; }
  };
  SOldBlockPieces TakeOldBlockPieces(uint32_t held);
  // The same pieces without moving on: where the next block of held samples goes.
  SOldBlockPieces PeekOldBlockPieces(uint32_t held) const;
  // Words of an item that are no samples: the time stamp's two, none in old
  // files' continuous blocks.
  int StampWords() const { return HasTimeStampedItems() ? 2 : 0; }
  // Starts a pass over an old file's blocks: running index 0, no erase.
  void RestartOldBlocks() {
    m_uRunningIndex = 0;
    m_aEraseList.clear();
  }

  // Text, Info line and matrix outputs (ChannelText.cpp, ChannelMatrix.cpp).
  void OnDataBlock(const SBlockOutputs& out, const SMapWords& item, int itemLength, int unit) override;
  void WriteInfoLine(CTextWriter* text, float dapTime) const override;
  int WriteMatrixSamples(IMatrixSink& matrix, const SMapWords& item, int itemLength) override;
  // The channel of the partner number on this board, when paired.
  AChannel* FindPartner() const;
  // Old files: the block handed on and printed by the running sample index.
  void OnOldBlock(const SBlockOutputs& out, const SMapWords& words);
  void WriteWaveBlock(CSetWaveFileChannels& wave, const SMapWords& samples, uint32_t timeStamp);

  // Definition writer, copy and settings (ChannelWriting.cpp,
  // ChannelCopy.cpp, ChannelSettings.cpp).
  void WriteDefinition(CDefinitionWriting& out, int64_t& offset) const override;
  void CopyFrom(const AChannel& other) override;
  void ReadSettings(CModelSettings& in) override;
  void WriteSettings(CModelSettings& out) override;

  float m_fSegmentMs = 0.0f;
  int16_t m_nOldBlockCount = 0;
  int16_t m_nOldBlockSamples = 0;
  std::deque<CErase> m_aEraseList;
  uint32_t m_uRunningIndex = 0;
  int m_nInterleave = 0;
  uint16_t m_uPartner = 0xFFFF;

 private:
  // TakeNextBlock's result without taking the erase interval.
  SNextBlock NextBlock() const;
  // The pieces of a block of held samples placed by next; runningAfter: the
  // running index after it.
  SOldBlockPieces PlanOldBlockPieces(uint32_t held, const SNextBlock& next, uint32_t& runningAfter) const;
};
