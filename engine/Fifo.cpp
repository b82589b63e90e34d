/*
 * Keeps a fixed number of equal-sized elements in one zeroed heap block and tracks read and write
 * offsets plus a count for ring use. Create sizes the block and Destroy frees it; both end by
 * calling Reset, so offsets and count always start at zero. Push copies an element into the slot
 * TakeSlot hands out. RemoveInside closes a gap by shifting later elements down. FitsElement tells
 * whether a byte range starting at a pointer stays inside one element.
 */
#include "engine/Fifo.h"

#include <cstdlib>
#include <cstring>
#include <limits>

#include "engine/ReportError.h"

void CFifo::SFreeBuffer::operator()(uint8_t* p) const { std::free(p); }

// result receives Create's return: 1 when the buffer was made, 0 otherwise.
CFifo::CFifo(int32_t elementSize, int32_t count, int& result) { result = Create(elementSize, count); }

CFifo::~CFifo() { Destroy(); }

void CFifo::Reset() {
  m_nWriteOffset = 0;
  m_nReadOffset = 0;
  m_nCount = 0;
}

int CFifo::Create(int32_t elementSize, int32_t count) {
  // Rejected sizes return 0 and leave any existing buffer untouched. A product over INT32_MAX is
  // also rejected; for example, 65536 × 65536 = 2^32.
  if (elementSize <= 0 || count <= 0) return 0;
  const int64_t bytes = static_cast<int64_t>(elementSize) * count;
  if (bytes > std::numeric_limits<int32_t>::max()) return 0;
  // The old buffer is freed before allocating. If calloc then fails, the FIFO is left empty with
  // all sizes zero.
  Destroy();
  m_pBuffer.reset(static_cast<uint8_t*>(std::calloc(static_cast<size_t>(bytes), 1)));
  if (!m_pBuffer) {
    ReportError("out of memory", 1000, __LINE__, "Fifo");
    return 0;
  }
  m_nCapacity = count;
  m_nElementSize = elementSize;
  m_nBufferBytes = static_cast<int32_t>(bytes);
  // The qualified name calls CFifo's own Reset with no virtual dispatch.
  CFifo::Reset();
  return 1;
}

void CFifo::Destroy() {
  m_pBuffer.reset();
  m_nCapacity = 0;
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
  // Index 0, the front element, is never removed here, and neither is an index past the last
  // element.
  if (m_nCount == 0 || i <= 0 || i >= m_nCount) return;
  for (int32_t j = i; j <= m_nCount - 2; ++j)
    std::memcpy(GetAt(j), GetAt(j + 1), static_cast<size_t>(m_nElementSize));
  --m_nCount;
  // The write offset moves back one element and wraps to the last slot. For example, with capacity
  // 4 and element size 8, offset 0 becomes 24.
  m_nWriteOffset -= m_nElementSize;
  if (m_nWriteOffset < 0) m_nWriteOffset = (m_nCapacity - 1) * m_nElementSize;
}

bool CFifo::FitsElement(const void* data, uint64_t bytes) const {
  // A missing buffer, a null pointer or an address outside the buffer is not limited, so the
  // result is true.
  if (!m_pBuffer || !data) return true;
  const uintptr_t p = reinterpret_cast<uintptr_t>(data);
  const uintptr_t begin = reinterpret_cast<uintptr_t>(m_pBuffer.get());
  if (p < begin || p >= begin + static_cast<uintptr_t>(BufferBytes())) return true;
  // Offsets inside the buffer fit 32 bits.
  const uint32_t offset = static_cast<uint32_t>(p - begin);
  // This is the end offset of the element holding p. For example, with element size 16 and offset
  // 20, elementEnd is (1 + 1) × 16 = 32, so at most 12 bytes fit.
  const uint64_t elementEnd = uint64_t{offset / static_cast<uint32_t>(m_nElementSize) + 1} * m_nElementSize;
  return bytes <= elementEnd - offset;
}
