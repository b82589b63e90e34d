#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

// A block pipe between two stages of a record-stream pipeline. The writer
// takes a free block, fills it, stores its length and commits it; the reader
// takes committed blocks in commit order, reads them and releases them. The
// pipe carries bytes only: records may continue from one block into the next.
class IPipe {
 public:
  virtual ~IPipe() = default;

  // The block being written (the held one if any). Null when every block is
  // committed or held; lastFree is then 1. When a new block is handed out,
  // lastFree tells whether it was the last free one.
  virtual uint8_t* GetWriteBlock(int& lastFree) = 0;
  // Frees the oldest committed block. Nothing happens on an empty pipe.
  virtual void ReleaseReadBlock() = 0;
  // The oldest committed block (the held one if any), or null when none.
  virtual uint8_t* GetReadBlock() = 0;
  // Commits the block at the write position. Committing into a full pipe
  // (possible only through PeekWriteBlock) loses the oldest waiting block.
  virtual void CommitWriteBlock() = 0;
  // The oldest committed block without holding it, or null when none.
  virtual uint8_t* PeekReadBlock() = 0;
  virtual int GetUsedCount() = 0;
  virtual uint32_t GetReadBlockLength() = 0;
  virtual void SetReadBlockLength(uint32_t length) = 0;
  // The block at the write position, without holding it or checking that it is free.
  virtual uint8_t* PeekWriteBlock() = 0;
  virtual int GetFreeCount() = 0;
  virtual uint32_t GetWriteBlockLength() = 0;
  virtual void SetWriteBlockLength(uint32_t length) = 0;
  virtual int GetBlockSize() = 0;
  // Length of the committed block `ahead` places after the oldest one (0 is
  // the oldest), or 0 when fewer blocks are committed.
  virtual uint32_t GetCommittedLength(int ahead) = 0;
};

// A ring of equal blocks with one length entry per block. Every operation
// runs under the pipe's mutex.
class CPipe : public IPipe {
 public:
  // Block size in bytes and number of blocks; a pipe made with a size or a
  // count that is not positive, or too large for 32-bit offsets, holds no
  // storage and never hands out a block.
  CPipe(int blockSize, int blockCount);
  CPipe(const CPipe&) = delete;
  CPipe& operator=(const CPipe&) = delete;
  ~CPipe() override;

  uint8_t* GetWriteBlock(int& lastFree) override;
  void ReleaseReadBlock() override;
  uint8_t* GetReadBlock() override;
  void CommitWriteBlock() override;
  uint8_t* PeekReadBlock() override;
  int GetUsedCount() override;
  uint32_t GetReadBlockLength() override;
  void SetReadBlockLength(uint32_t length) override;
  uint8_t* PeekWriteBlock() override;
  int GetFreeCount() override;
  uint32_t GetWriteBlockLength() override;
  void SetWriteBlockLength(uint32_t length) override;
  int GetBlockSize() override;
  uint32_t GetCommittedLength(int ahead) override;

 private:
  uint8_t* BlockAt(int index) const { return m_pStorage.get() + static_cast<size_t>(index) * m_nBlockSize; }
  int Next(int index) const { return index + 1 == m_nBlockCount ? 0 : index + 1; }

  std::mutex m_lock;
  std::unique_ptr<uint8_t[]> m_pStorage;
  std::unique_ptr<uint32_t[]> m_pLengths;
  int m_nBlockSize = 0;
  int m_nBlockCount = 0;
  // Block indices of the next block to hand to the writer and to the reader.
  int m_nWriteIndex = 0;
  int m_nReadIndex = 0;
  int m_nUsedCount = 0;
  uint8_t* m_pHeldReadBlock = nullptr;
  uint8_t* m_pHeldWriteBlock = nullptr;
};
