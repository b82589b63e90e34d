#include "common/Fifo.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "common/ReportError.h"

void CFifo::SFreeBuffer::operator()(uint8_t* p) const { std::free(p); }

CFifo::CFifo(int32_t elementSize, int32_t count, int& result) { result = Create(elementSize, count); }

CFifo::~CFifo() { Destroy(); }

void CFifo::Reset() {
  m_nWriteOffset = 0;
  m_nReadOffset = 0;
  m_nCount = 0;
}

int CFifo::Create(int32_t elementSize, int32_t count, ERing ring) {
  if (elementSize <= 0 || count <= 0) return 0;
  const int64_t bytes = static_cast<int64_t>(elementSize) * count;
  if (bytes > std::numeric_limits<int32_t>::max()) return 0;
  Destroy();
  // A growing ring takes memory for its slots as it takes them (a capacity
  // is what a definition asks for, the data may never need it) and zeroes them.
  const int32_t ringCount = ring == eGrowingRing ? std::min((count + 3) / 4, kFirstRingSlots) : count;
  void* buffer = ring == eGrowingRing ? std::malloc(static_cast<size_t>(ringCount) * static_cast<size_t>(elementSize))
                                      : std::calloc(static_cast<size_t>(bytes), 1);
  m_pBuffer.reset(static_cast<uint8_t*>(buffer));
  if (!m_pBuffer) {
    ReportError("out of memory", 1000, __LINE__, "Fifo");
    return 0;
  }
  m_nCapacity = count;
  m_nRingCapacity = ringCount;
  m_nElementSize = elementSize;
  m_nBufferBytes = ringCount * elementSize;
  if (ring == eGrowingRing) std::memset(m_pBuffer.get(), 0, static_cast<size_t>(m_nBufferBytes));
  CFifo::Reset();
  return 1;
}

void CFifo::Destroy() {
  m_pBuffer.reset();
  m_nCapacity = 0;
  m_nRingCapacity = 0;
  m_nElementSize = 0;
  m_nBufferBytes = 0;
  CFifo::Reset();
}

uint8_t* CFifo::Push(const void* element) {
  uint8_t* slot = TakeSlot();
  if (slot && element) std::memcpy(slot, element, static_cast<size_t>(m_nElementSize));
  return slot;
}

void CFifo::RemoveInside(int32_t i) {
  if (m_nCount == 0 || i <= 0 || i >= m_nCount) return;
  for (int32_t j = i; j <= m_nCount - 2; ++j)
    std::memcpy(GetAt(j), GetAt(j + 1), static_cast<size_t>(m_nElementSize));
  --m_nCount;
  m_nWriteOffset -= m_nElementSize;
  if (m_nWriteOffset < 0) m_nWriteOffset = (m_nRingCapacity - 1) * m_nElementSize;
}

void CFifo::GrowRing() {
  const int32_t oldBytes = m_nBufferBytes;
  const int32_t ring = std::min(m_nCapacity, m_nRingCapacity + std::max(m_nRingCapacity / 4, 1));
  uint8_t* buffer = static_cast<uint8_t*>(std::realloc(m_pBuffer.get(), static_cast<size_t>(ring) * m_nElementSize));
  if (!buffer) {
    // No more memory: the ring holds what it holds, its oldest elements overwritten.
    ReportError("out of memory", 1000, __LINE__, "Fifo");
    m_nCapacity = m_nRingCapacity;
    return;
  }
  (void)m_pBuffer.release();  // realloc took the old buffer
  m_pBuffer.reset(buffer);
  m_nRingCapacity = ring;
  m_nBufferBytes = m_nRingCapacity * m_nElementSize;
  const size_t added = static_cast<size_t>(m_nBufferBytes - oldBytes);
  // Full: the oldest element is at the read offset, the newest just before it.
  const int32_t oldest = m_nReadOffset >= oldBytes ? m_nReadOffset - oldBytes : m_nReadOffset;
  if (oldest == 0) {
    m_nReadOffset = 0;
    m_nWriteOffset = oldBytes;
  } else {
    // The oldest elements move to the new end; the slots between are the new ones.
    const int32_t tail = oldBytes - oldest;
    std::memmove(buffer + m_nBufferBytes - tail, buffer + oldest, static_cast<size_t>(tail));
    m_nReadOffset = m_nBufferBytes - tail;
    m_nWriteOffset = oldest;
  }
  std::memset(buffer + m_nWriteOffset, 0, added);
}

bool CFifo::FitsElement(const void* data, uint64_t bytes) const {
  if (!m_pBuffer || !data) return true;
  const uintptr_t p = reinterpret_cast<uintptr_t>(data);
  const uintptr_t begin = reinterpret_cast<uintptr_t>(m_pBuffer.get());
  if (p < begin || p >= begin + static_cast<uintptr_t>(m_nBufferBytes)) return true;
  // Offsets inside the buffer fit 32 bits.
  const uint32_t offset = static_cast<uint32_t>(p - begin);
  const uint64_t elementEnd = uint64_t{offset / static_cast<uint32_t>(m_nElementSize) + 1} * m_nElementSize;
  return bytes <= elementEnd - offset;
}
