#include "platform/ReadAhead.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <utility>

CReadAhead::CReadAhead(ReadFn read, size_t windowBytes, size_t chunkBytes, int chunks, int threads)
    : m_read(std::move(read)),
      m_nWindowBytes(std::max<size_t>(windowBytes, 1)),
      m_nChunkBytes(std::max<size_t>(chunkBytes, 1)),
      m_nThreads(std::max(threads, 1)),
      m_nChunks(std::max({chunks, 3, m_nThreads + 2})),
      m_slots(static_cast<size_t>(m_nChunks)) {}

CReadAhead::~CReadAhead() { Stop(); }

bool CReadAhead::Start(int64_t offset, int64_t end) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_nGeneration;
    m_bStreaming = true;
    m_nStart = offset;
    m_nEnd = end;
    m_nFirstHeld = 0;
    m_nNext = 0;
    m_nWhole = 0;
    const int64_t chunk = static_cast<int64_t>(m_nChunkBytes);
    m_nLast = offset < end ? (end - offset + chunk - 1) / chunk : 0;
    m_failure = eCauseNone;
    m_nFailedAt = 0;
    for (SSlot& slot : m_slots) slot.index = -1;  // a busy one is dropped when its read ends
    m_threadWake.notify_all();
  }
  if (!m_threads.empty()) return true;
  // The chunks exist only while threads may write them; the threads see them
  // through their start.
  try {
    for (SSlot& slot : m_slots) slot.bytes.reset(new uint8_t[m_nChunkBytes + m_nWindowBytes]);
    m_bQuit = false;
    for (int i = 0; i < m_nThreads; ++i) m_threads.emplace_back(&CReadAhead::Run, this);
  } catch (const std::exception&) {  // no memory or no thread: the caller reads for itself
    Stop();
    for (SSlot& slot : m_slots) slot.bytes.reset();
    m_bStreaming = false;
    return false;
  }
  return true;
}

void CReadAhead::Stop() {
  if (m_threads.empty()) return;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bQuit = true;
    m_bStreaming = false;
    m_threadWake.notify_all();
  }
  for (std::thread& thread : m_threads) thread.join();
  m_threads.clear();
  for (SSlot& slot : m_slots) {
    slot.bytes.reset();
    slot.index = -1;
    slot.busy = false;
  }
}

CReadAhead::EWindow CReadAhead::Window(int64_t offset, const uint8_t*& data, EFileCause& cause) {
  data = nullptr;
  cause = eCauseNone;
  std::unique_lock<std::mutex> lock(m_mutex);
  if (!m_bStreaming || offset < m_nStart) return EWindow::eMiss;
  const int64_t index = (offset - m_nStart) / static_cast<int64_t>(m_nChunkBytes);
  if (index < m_nFirstHeld || index >= m_nFirstHeld + m_nChunks) return EWindow::eMiss;
  // The chunks before the one a window back are free for the threads; at
  // least one chunk after this one stays theirs to read (chunks smaller
  // than a window hold less of a window back).
  const int64_t back = std::max<int64_t>(0, offset - static_cast<int64_t>(m_nWindowBytes) - m_nStart) /
                       static_cast<int64_t>(m_nChunkBytes);
  const int64_t firstHeld = std::max(back, index - (m_nChunks - 2));
  if (firstHeld > m_nFirstHeld) {
    m_nFirstHeld = firstHeld;
    // A thread is woken only when it has a chunk to take (one woken takes
    // the next and wakes another), and outside the lock it needs at once.
    if (CanTakeNext()) {
      lock.unlock();
      m_threadWake.notify_one();
      lock.lock();
    }
  }
  SSlot& slot = Slot(index);
  // A chunk is served only after every chunk before it, as one reader in order
  // would give it: one read whole is not served past an earlier failed or short one.
  m_nAwaited = index;
  m_consumerWake.wait(lock, [&] { return m_nWhole > index || index >= m_nLast; });
  m_nAwaited = -1;

  const int64_t windowEnd = offset + static_cast<int64_t>(m_nWindowBytes);
  if (index < m_nLast && index < m_nWhole && windowEnd <= ChunkStart(index) + static_cast<int64_t>(slot.filled)) {
    data = slot.bytes.get() + (offset - ChunkStart(index));
    return EWindow::eHit;
  }
  if (m_failure != eCauseNone && windowEnd > m_nFailedAt) {
    cause = m_failure;
    m_bStreaming = false;  // a later request reads for itself
    return EWindow::eFailed;
  }
  return EWindow::eMiss;  // the end of the stream, or a file shorter than at the start
}

void CReadAhead::Run() {
  const size_t wholeChunk = m_nChunkBytes + m_nWindowBytes;
  std::unique_lock<std::mutex> lock(m_mutex);
  for (;;) {
    m_threadWake.wait(lock, [&] { return m_bQuit || CanTakeNext(); });
    if (m_bQuit) return;
    const uint64_t generation = m_nGeneration;
    const int64_t index = m_nNext++;
    SSlot& slot = Slot(index);
    slot.busy = true;
    slot.index = -1;
    const int64_t chunkStart = ChunkStart(index);
    const size_t wanted = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(wholeChunk), m_nEnd - chunkStart));
    // The overlap with the chunk before, when that one is already read whole,
    // is copied rather than read again (kept from reuse meanwhile).
    SSlot* before = index > 0 ? &Slot(index - 1) : nullptr;
    if (before && (before->index != index - 1 || before->filled != wholeChunk || before->busy)) before = nullptr;
    if (before) before->busy = true;
    if (m_nThreads > 1 && CanTakeNext()) m_threadWake.notify_one();
    lock.unlock();

    size_t got = 0;
    if (before) {
      got = std::min(m_nWindowBytes, wanted);
      std::memcpy(slot.bytes.get(), before->bytes.get() + m_nChunkBytes, got);
    }
    size_t read = 0;
    const EFileCause cause = m_read(chunkStart + static_cast<int64_t>(got), slot.bytes.get() + got, wanted - got, read);
    got += read;

    lock.lock();
    slot.busy = false;
    if (before) before->busy = false;
    const int64_t whole = m_nWhole;
    const int64_t last = m_nLast;
    if (generation == m_nGeneration && index < m_nLast) {
      slot.index = index;
      slot.filled = got;
      if (cause != eCauseNone || got < wanted) {
        // Later chunks, read or not, are not served (m_nLast only shrinks, so
        // this is the earliest break so far).
        m_nLast = index + 1;
        m_failure = cause;
        m_nFailedAt = chunkStart + static_cast<int64_t>(got);
      }
      while (m_nWhole < m_nLast && Slot(m_nWhole).index == m_nWhole) ++m_nWhole;
    }
    // This thread looks for its next chunk itself; another one is woken when
    // there is more to take.
    if (m_nAwaited >= 0 && (m_nWhole != whole || m_nLast != last)) m_consumerWake.notify_one();
  }
}
