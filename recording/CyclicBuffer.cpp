/*
 * Keeps a fixed-size byte ring in a vector with a read and a write position; a read position of -1
 * marks it empty, so equal positions can mean full. Create must come first: until it succeeds,
 * Put, Get and the size queries return eNullPointer. Put and Get copy in at most two pieces, split
 * where the ring wraps, size them by GetFreeSize or GetUsedSize, and cut count down to what was
 * moved.
 */
#include "recording/CyclicBuffer.h"

#include <algorithm>
#include <new>

#include "common/StatusCodes.h"

int CCyclicBuffer::Create(uint32_t size) {
  // A second Create is refused, so the ring's size never changes once made.
  if (!m_buffer.empty()) return eAlreadyCreated;
  if (size == 0) return eCouldNotAllocateMemory;
  try {
    m_buffer.assign(size, 0);
  } catch (const std::bad_alloc&) {
    return eCouldNotAllocateMemory;
  }
  m_nRead = -1;
  m_nWrite = 0;
  return eOK;
}

int64_t CCyclicBuffer::GetFreeSize() const {
  if (m_buffer.empty()) return eNullPointer;
  const int64_t size = static_cast<int64_t>(m_buffer.size());
  if (m_nRead < 0) return size;
  // Equal positions give 0 (full). Example, size 8, read 2, write 5: (2 - 5) % 8 is -3, and adding
  // 8 before the last % 8 gives 5 free bytes.
  return ((m_nRead - m_nWrite) % size + size) % size;
}

int64_t CCyclicBuffer::GetUsedSize() const {
  if (m_buffer.empty()) return eNullPointer;
  return static_cast<int64_t>(m_buffer.size()) - GetFreeSize();
}

int CCyclicBuffer::Put(const uint8_t* bytes, uint32_t& count) {
  if (m_buffer.empty() || !bytes) {
    count = 0;
    return eNullPointer;
  }
  const int64_t room = GetFreeSize();
  if (room == 0) {
    count = 0;
    return eEmptyFile;
  }
  const size_t size = m_buffer.size();
  // Only what fits is taken: room 30 and count 50 puts 30.
  const size_t n = static_cast<size_t>(std::min<int64_t>(count, room));
  // The first byte into an empty ring is where reading starts.
  if (m_nRead < 0) m_nRead = m_nWrite;
  // Size 64, write 40, n 30: 24 bytes go to 40..63, 6 wrap to 0..5, and write becomes 6.
  const size_t first = std::min(n, size - size_t(m_nWrite));
  std::copy_n(bytes, first, m_buffer.begin() + m_nWrite);
  std::copy_n(bytes + first, n - first, m_buffer.begin());
  m_nWrite = static_cast<int64_t>((size_t(m_nWrite) + n) % size);
  count = static_cast<uint32_t>(n);
  return eOK;
}

int CCyclicBuffer::Get(uint8_t* bytes, uint32_t& count) {
  if (m_buffer.empty() || !bytes) {
    count = 0;
    return eNullPointer;
  }
  const int64_t used = GetUsedSize();
  if (used == 0) {
    count = 0;
    return eEmptyFile;
  }
  const size_t size = m_buffer.size();
  const size_t n = static_cast<size_t>(std::min<int64_t>(count, used));
  const size_t first = std::min(n, size - size_t(m_nRead));
  std::copy_n(m_buffer.begin() + m_nRead, first, bytes);
  std::copy_n(m_buffer.begin(), n - first, bytes + first);
  m_nRead = static_cast<int64_t>((size_t(m_nRead) + n) % size);
  // Draining the ring resets it to empty, since equal positions would otherwise read as full.
  if (int64_t(n) == used) {
    m_nRead = -1;
    m_nWrite = 0;
  }
  count = static_cast<uint32_t>(n);
  return eOK;
}

void CCyclicBuffer::Dump(std::FILE* out) const {
  if (m_buffer.empty()) {
    std::fputs("NULL Buffer\n", out);
    return;
  }
  const int64_t used = GetUsedSize();
  if (used == 0) {
    std::fputs("Empty buffer\n", out);
    return;
  }
  for (int64_t i = 0; i < used; ++i)
    std::fprintf(out, "%d ", m_buffer[size_t((m_nRead + i) % int64_t(m_buffer.size()))]);
  std::fputs("\n", out);
}

bool CCyclicBuffer::SelfTest(std::FILE* out) {
  // An existing buffer is used as it is; only a missing one is created, with 64 bytes.
  if (m_buffer.empty() && Create(64) != eOK) return false;
  std::fprintf(out, "The free space size is: %d\n", static_cast<int>(GetFreeSize()));
  std::fprintf(out, "The used space size is: %d\n", static_cast<int>(GetUsedSize()));
  uint8_t pattern[50];
  for (uint8_t i = 0; i < sizeof pattern; ++i) pattern[i] = i;
  bool same = true;
  for (int round = 0; round < 3 && same; ++round) {
    uint32_t put = sizeof pattern;
    if (Put(pattern, put) != eOK) return false;
    uint8_t back[sizeof pattern] = {};
    uint32_t got = put;
    if (Get(back, got) != eOK || got != put) return false;
    same = std::equal(back, back + got, pattern);
  }
  std::fprintf(out, "The free space size is: %d\n", static_cast<int>(GetFreeSize()));
  std::fprintf(out, "The used space size is: %d\n", static_cast<int>(GetUsedSize()));
  return same;
}
