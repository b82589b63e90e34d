/*
 * Passes records from a producer to a consumer as one byte buffer. Each record is framed by a
 * 4-byte little-endian length and handed over in batches, and the consumer drains everything at
 * once. m_gathered and m_draining are touched without the lock, so each must be used from one
 * thread only. Only m_bytes, m_bOpen and m_capacity are shared under the mutex. Flush blocks while
 * a batch would overflow the capacity.
 */
#include "postprocessing/DisplayRecordQueue.h"

#include "platform/LeBytes.h"

namespace {
constexpr size_t kLengthSize = 4;
}

void CDisplayRecordQueue::SetCapacity(size_t capacityBytes) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_capacity = capacityBytes;
  // Waiting pushers recheck against the new capacity.
  m_space.notify_all();
}

void CDisplayRecordQueue::Open() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_bytes.clear();
  m_gathered.clear();
  m_bOpen = true;
}

void CDisplayRecordQueue::Close() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bOpen = false;
  }
  m_space.notify_all();
}

bool CDisplayRecordQueue::Push(const uint8_t* record, size_t size) {
  Gather(record, size);
  return Flush();
}

void CDisplayRecordQueue::Gather(const uint8_t* record, size_t size) {
  uint8_t length[kLengthSize];
  le::PutU32(length, 0, static_cast<uint32_t>(size));
  m_gathered.insert(m_gathered.end(), length, length + kLengthSize);
  if (size > 0) m_gathered.insert(m_gathered.end(), record, record + size);
}

bool CDisplayRecordQueue::Flush() {
  if (m_gathered.empty()) return true;
  std::unique_lock<std::mutex> lock(m_mutex);
  const size_t needed = m_gathered.size();
  // An empty queue always takes the batch, so a batch larger than the capacity still gets through.
  // Close wakes this wait, so a closed queue never blocks.
  m_space.wait(lock, [&] { return !m_bOpen || m_bytes.empty() || m_bytes.size() + needed <= m_capacity; });
  const bool open = m_bOpen;
  if (open && m_bytes.empty())
    m_bytes.swap(m_gathered);  // the usual case: the window took the last batch already
  else if (open)
    m_bytes.insert(m_bytes.end(), m_gathered.begin(), m_gathered.end());
  lock.unlock();
  m_gathered.clear();
  // Returns false after Close, and the batch is dropped rather than kept for a later push.
  return open;
}

size_t CDisplayRecordQueue::Drain(const std::function<void(const uint8_t*)>& take) {
  m_draining.clear();
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_draining.swap(m_bytes);
  }
  // Space is freed before the callbacks run, so the producer can refill while take works.
  m_space.notify_all();
  size_t count = 0;
  for (size_t at = 0; at + kLengthSize <= m_draining.size(); ++count) {
    const size_t size = le::GetU32(m_draining.data(), at);
    // take sees only where the record starts, not its length.
    take(m_draining.data() + at + kLengthSize);
    at += kLengthSize + size;
  }
  return count;
}

size_t CDisplayRecordQueue::HeldBytes() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_bytes.size();
}
