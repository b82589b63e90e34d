#pragma once

#include <cstdint>
#include <memory>

// A ring queue of fixed-size elements in one buffer allocated by Create. A
// push into a full queue overwrites the oldest element.
//
// A growing ring starts on the first quarter of the buffer and takes more of
// it whenever a push finds the ring full, until it spans the whole buffer: it
// keeps what the whole ring keeps, and a queue whose elements leave soon uses
// the same few slots again while they are still in the cache.
class CFifo {
 public:
  enum ERing { eFixedRing, eGrowingRing };

  CFifo() = default;
  // Constructs and creates; result receives the result of Create.
  CFifo(int32_t elementSize, int32_t count, int& result);
  CFifo(const CFifo&) = delete;
  CFifo& operator=(const CFifo&) = delete;

  virtual void Reset();
  virtual ~CFifo();
  // Copies one element into the next slot and returns the slot's address
  // (null when the queue has no buffer).
  virtual uint8_t* Push(const void* element);

  // 1 on success with an empty queue of zeroed elements (a ring of count
  // slots, or a growing one); 0 for a size or count of 0 or less, a buffer too
  // large for 32-bit offsets, or a failed allocation.
  int Create(int32_t elementSize, int32_t count, ERing ring = eFixedRing);
  void Destroy();

  // Oldest element, removed; null when empty.
  uint8_t* Pop() {
    if (m_nCount == 0 || !m_pBuffer) return nullptr;
    if (m_nReadOffset >= BufferBytes()) m_nReadOffset = 0;
    uint8_t* element = m_pBuffer.get() + m_nReadOffset;
    m_nReadOffset += m_nElementSize;
    --m_nCount;
    return element;
  }
  // Element i counted from the oldest, kept; null when empty or when i lies
  // outside the ring (i < 0 or i >= the ring's slots).
  uint8_t* GetAt(int32_t i) {
    if (m_nCount == 0 || !m_pBuffer || i < 0 || i >= m_nRingCapacity) return nullptr;
    int64_t offset = static_cast<int64_t>(i) * m_nElementSize + m_nReadOffset;
    if (offset >= BufferBytes()) offset -= BufferBytes();
    return m_pBuffer.get() + offset;
  }
  // The oldest element, kept (GetAt(0)); null when empty.
  uint8_t* Head() {
    if (m_nCount == 0 || !m_pBuffer) return nullptr;
    return m_pBuffer.get() + (m_nReadOffset >= m_nBufferBytes ? m_nReadOffset - m_nBufferBytes : m_nReadOffset);
  }
  // The element after element, an element of the buffer, in ring order.
  uint8_t* After(uint8_t* element) {
    element += m_nElementSize;
    return element == m_pBuffer.get() + m_nBufferBytes ? m_pBuffer.get() : element;
  }
  void RemoveAt(int32_t i) {
    if (i == 0)
      Pop();
    else
      RemoveInside(i);
  }

  int32_t GetCount() const { return m_nCount; }
  int32_t GetCapacity() const { return m_nCapacity; }
  // Slots the ring uses now: the capacity, or less while a growing ring has
  // not needed all of them.
  int32_t GetRingCapacity() const { return m_nRingCapacity; }
  int32_t GetElementSize() const { return m_nElementSize; }
  bool IsFull() const { return m_nCount >= m_nCapacity; }
  bool IsEmpty() const { return m_nCount == 0; }

 protected:
  // Advances the write position as a push does and returns the slot, without
  // copying anything into it; null when there is no buffer.
  uint8_t* TakeSlot() {
    if (!m_pBuffer) return nullptr;
    if (m_nCount == m_nRingCapacity && m_nRingCapacity < m_nCapacity) GrowRing();
    if (m_nWriteOffset >= BufferBytes()) m_nWriteOffset = 0;
    uint8_t* slot = m_pBuffer.get() + m_nWriteOffset;
    m_nWriteOffset += m_nElementSize;
    if (++m_nCount > m_nRingCapacity) {
      // The oldest element was overwritten; the one after it is now the oldest.
      m_nCount = m_nRingCapacity;
      m_nReadOffset = m_nWriteOffset;
    }
    return slot;
  }
  // True when [data, data + bytes) lies inside one element of the buffer, or
  // when data is not inside the buffer at all (memory the queue cannot judge).
  bool FitsElement(const void* data, uint64_t bytes) const;
  // Removes element i > 0, moving the later ones up.
  void RemoveInside(int32_t i);
  // Bytes of the ring's slots.
  int32_t BufferBytes() const { return m_nBufferBytes; }

  // A fixed ring's buffer is zeroed by calloc: a large buffer takes fresh
  // pages from the system, so the part of it never used costs nothing.
  struct SFreeBuffer {
    void operator()(uint8_t* p) const;
  };
  std::unique_ptr<uint8_t, SFreeBuffer> m_pBuffer;
  // Takes a quarter more slots into the full ring (a larger buffer), the
  // oldest elements moved to the ring's new end.
  void GrowRing();
  // Slots a growing ring starts with at most.
  static constexpr int32_t kFirstRingSlots = 256;

  int32_t m_nCapacity = 0;      // elements the buffer holds
  int32_t m_nRingCapacity = 0;  // of them, slots the ring uses
  int32_t m_nElementSize = 0;
  int32_t m_nBufferBytes = 0;  // ring capacity x element size
  int32_t m_nWriteOffset = 0;
  int32_t m_nReadOffset = 0;
  int32_t m_nCount = 0;
};
