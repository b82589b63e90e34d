#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

// The display tap's records on their way from a run's worker thread to the
// segmentation-results window, which takes them on the window's thread.
// Bounded: a worker that finds the queue full waits until the window has
// taken what it held, or until the queue is closed.
class CDisplayRecordQueue {
 public:
  static constexpr size_t kDefaultCapacity = size_t(1) << 21;

  explicit CDisplayRecordQueue(size_t capacityBytes = kDefaultCapacity) : m_capacity(capacityBytes) {}
  CDisplayRecordQueue(const CDisplayRecordQueue&) = delete;
  CDisplayRecordQueue& operator=(const CDisplayRecordQueue&) = delete;

  // The bytes the queue holds before a worker waits.
  void SetCapacity(size_t capacityBytes);
  // Empty and taking records (for a run).
  void Open();
  // A waiting Push returns; later ones drop their record.
  void Close();
  // Adds a copy of the record, waiting while the queue is full (a record
  // larger than the whole queue goes into an empty one). False when closed.
  bool Push(const uint8_t* record, size_t size);
  // The worker's side in bites: records gathered (a copy each, without
  // taking the lock), then handed over together by Flush, which waits
  // while the queue has no room for them (a batch larger than the whole
  // queue goes into an empty one). False when closed: the batch is dropped.
  void Gather(const uint8_t* record, size_t size);
  bool Flush();
  // Hands every record held, oldest first, to take; the queue takes new
  // records meanwhile. Returns how many were handed. The records handed
  // stay in place until the next Drain.
  size_t Drain(const std::function<void(const uint8_t*)>& take);
  // The bytes held now (records and their lengths).
  size_t HeldBytes() const;

 private:
  mutable std::mutex m_mutex;
  std::condition_variable m_space;
  std::vector<uint8_t> m_bytes;     // 4-byte length, then the record, for each
  std::vector<uint8_t> m_draining;  // the drainer's, between two Drain calls
  std::vector<uint8_t> m_gathered;  // the worker's, between two Flush calls
  size_t m_capacity;
  bool m_bOpen = false;
};
