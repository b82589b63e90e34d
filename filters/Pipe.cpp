/*
 * Implements a ring of equal-size blocks shared by a writer and a reader under one mutex. The
 * writer holds a block from GetWriteBlock, fills it, sets its length and publishes it with
 * CommitWriteBlock, which advances the write index and the used count. The reader holds the oldest
 * block through GetReadBlock and frees it with ReleaseReadBlock, which advances the read index.
 * The held pointers make repeated Get calls return the same block until the commit or release.
 * When the sizes are refused or allocation fails, the block count stays 0 and the pipe behaves as
 * always empty and full.
 */
#include "filters/Pipe.h"

#include <cstring>
#include <limits>
#include <new>

CPipe::CPipe(int blockSize, int blockCount) {
  if (blockSize <= 0 || blockCount <= 0) return;
  // The product is formed in 64 bits so it cannot overflow before the check; for example, 65536
  // blocks of 65536 bytes (2^32) is refused.
  const int64_t bytes = static_cast<int64_t>(blockSize) * blockCount;
  if (bytes > std::numeric_limits<int32_t>::max()) return;
  m_pStorage.reset(new (std::nothrow) uint8_t[static_cast<size_t>(bytes)]);
  m_pLengths.reset(new (std::nothrow) uint32_t[static_cast<size_t>(blockCount)]);
  // Either both arrays are kept or neither is, so a half-built pipe keeps m_nBlockCount 0.
  if (!m_pStorage || !m_pLengths) {
    m_pStorage.reset();
    m_pLengths.reset();
    return;
  }
  std::memset(m_pStorage.get(), 0, static_cast<size_t>(bytes));
  std::memset(m_pLengths.get(), 0, sizeof(uint32_t) * static_cast<size_t>(blockCount));
  m_nBlockSize = blockSize;
  m_nBlockCount = blockCount;
}

CPipe::~CPipe() = default;

uint8_t* CPipe::GetWriteBlock(int& lastFree) {
  std::lock_guard<std::mutex> guard(m_lock);
  if (m_pHeldWriteBlock) return m_pHeldWriteBlock;
  if (m_nUsedCount >= m_nBlockCount) {
    lastFree = 1;
    return nullptr;
  }
  // lastFree is 1 when the block handed out is the last free one: with 4 blocks and 3 used, 3 >=
  // 3.
  lastFree = m_nUsedCount >= m_nBlockCount - 1 ? 1 : 0;
  m_pHeldWriteBlock = BlockAt(m_nWriteIndex);
  return m_pHeldWriteBlock;
}

void CPipe::ReleaseReadBlock() {
  std::lock_guard<std::mutex> guard(m_lock);
  if (m_nUsedCount == 0) return;
  m_pHeldReadBlock = nullptr;
  m_nReadIndex = Next(m_nReadIndex);
  --m_nUsedCount;
}

uint8_t* CPipe::GetReadBlock() {
  std::lock_guard<std::mutex> guard(m_lock);
  if (m_pHeldReadBlock) return m_pHeldReadBlock;
  if (m_nUsedCount == 0) return nullptr;
  m_pHeldReadBlock = BlockAt(m_nReadIndex);
  return m_pHeldReadBlock;
}

void CPipe::CommitWriteBlock() {
  std::lock_guard<std::mutex> guard(m_lock);
  if (m_nBlockCount == 0) return;
  m_pHeldWriteBlock = nullptr;
  m_nWriteIndex = Next(m_nWriteIndex);
  // A commit with every block used keeps the count at the block count and moves the read index to
  // the new write index. This drops the oldest block and any reader hold on it.
  if (++m_nUsedCount > m_nBlockCount) {
    m_nUsedCount = m_nBlockCount;
    m_nReadIndex = m_nWriteIndex;
    m_pHeldReadBlock = nullptr;
  }
}

uint8_t* CPipe::PeekReadBlock() {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_nUsedCount == 0 ? nullptr : BlockAt(m_nReadIndex);
}

int CPipe::GetUsedCount() {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_nUsedCount;
}

uint32_t CPipe::GetReadBlockLength() {
  std::lock_guard<std::mutex> guard(m_lock);
  // A pipe with no blocks has no length array, so it returns 0 instead of reading one.
  return m_nBlockCount == 0 ? 0 : m_pLengths[m_nReadIndex];
}

void CPipe::SetReadBlockLength(uint32_t length) {
  std::lock_guard<std::mutex> guard(m_lock);
  if (m_nBlockCount != 0) m_pLengths[m_nReadIndex] = length;
}

uint8_t* CPipe::PeekWriteBlock() {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_nBlockCount == 0 ? nullptr : BlockAt(m_nWriteIndex);
}

int CPipe::GetFreeCount() {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_nBlockCount - m_nUsedCount;
}

uint32_t CPipe::GetWriteBlockLength() {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_nBlockCount == 0 ? 0 : m_pLengths[m_nWriteIndex];
}

void CPipe::SetWriteBlockLength(uint32_t length) {
  std::lock_guard<std::mutex> guard(m_lock);
  if (m_nBlockCount != 0) m_pLengths[m_nWriteIndex] = length;
}

int CPipe::GetBlockSize() { return m_nBlockSize; }

uint32_t CPipe::GetCommittedLength(int ahead) {
  std::lock_guard<std::mutex> guard(m_lock);
  if (ahead < 0 || ahead >= m_nUsedCount) return 0;
  // The index wraps modulo the block count: with 4 blocks, read index 3 and ahead 2, the length
  // comes from block 1. The used-count check already rules out a pipe with no blocks.
  return m_pLengths[(m_nReadIndex + ahead) % m_nBlockCount];
}
