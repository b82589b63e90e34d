#include "postprocessing/DisplayRecordQueue.h"

#include <cstring>

#include "platform/LeBytes.h"

namespace {
constexpr size_t kLengthSize = 4;
}

void CDisplayRecordQueue::Open() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_bytes.clear();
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
  std::unique_lock<std::mutex> lock(m_mutex);
  const size_t needed = kLengthSize + size;
  m_space.wait(lock, [&] { return !m_bOpen || m_bytes.empty() || m_bytes.size() + needed <= m_capacity; });
  if (!m_bOpen) return false;
  const size_t at = m_bytes.size();
  m_bytes.resize(at + needed);
  le::PutU32(m_bytes.data(), at, static_cast<uint32_t>(size));
  if (size > 0) std::memcpy(m_bytes.data() + at + kLengthSize, record, size);
  return true;
}

size_t CDisplayRecordQueue::Drain(const std::function<void(const uint8_t*)>& take) {
  m_draining.clear();
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_draining.swap(m_bytes);
  }
  m_space.notify_all();
  size_t count = 0;
  for (size_t at = 0; at + kLengthSize <= m_draining.size(); ++count) {
    const size_t size = le::GetU32(m_draining.data(), at);
    take(m_draining.data() + at + kLengthSize);
    at += kLengthSize + size;
  }
  return count;
}

size_t CDisplayRecordQueue::HeldBytes() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_bytes.size();
}
