#include "platform/ReadAhead.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <utility>

CReadAhead::CReadAhead(ReadFn read, size_t windowBytes, size_t chunkBytes, int chunks)
    : m_read(std::move(read)),
      m_nWindowBytes(std::max<size_t>(windowBytes, 1)),
      m_nChunkBytes(std::max<size_t>(chunkBytes, 1)),
      m_nChunks(std::max(chunks, 2)),
      m_filledBytes(static_cast<size_t>(m_nChunks), 0) {}

CReadAhead::~CReadAhead() { Stop(); }

bool CReadAhead::Start(int64_t offset, int64_t end) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_nGeneration;
    m_bStreaming = true;
    m_nStart = offset;
    m_nEnd = end;
    m_nFirstHeld = 0;
    m_nFilled = 0;
    m_bDone = offset >= end;
    m_failure = eCauseNone;
    m_nFailedAt = 0;
    m_changed.notify_all();
  }
  if (m_thread.joinable()) return true;
  // The chunks exist only while a thread may write them; the thread sees them
  // through the start of the thread.
  try {
    m_chunks.clear();
    for (int i = 0; i < m_nChunks; ++i) m_chunks.emplace_back(new uint8_t[m_nChunkBytes + m_nWindowBytes]);
    m_bQuit = false;
    m_thread = std::thread(&CReadAhead::Run, this);
  } catch (const std::exception&) {  // no memory or no thread: the caller reads for itself
    m_chunks.clear();
    m_bStreaming = false;
    return false;
  }
  return true;
}

void CReadAhead::Stop() {
  if (!m_thread.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bQuit = true;
    m_bStreaming = false;
    m_changed.notify_all();
  }
  m_thread.join();
  m_chunks.clear();
}

CReadAhead::EWindow CReadAhead::Window(int64_t offset, const uint8_t*& data, EFileCause& cause) {
  data = nullptr;
  cause = eCauseNone;
  std::unique_lock<std::mutex> lock(m_mutex);
  if (!m_bStreaming || offset < m_nStart) return EWindow::eMiss;
  const int64_t index = (offset - m_nStart) / static_cast<int64_t>(m_nChunkBytes);
  if (index < m_nFirstHeld || index >= m_nFirstHeld + m_nChunks) return EWindow::eMiss;
  if (index > m_nFirstHeld) {
    m_nFirstHeld = index;  // the earlier chunks are free for the thread
    m_changed.notify_all();
  }
  m_changed.wait(lock, [&] { return m_nFilled > index || m_bDone; });

  const int64_t windowEnd = offset + static_cast<int64_t>(m_nWindowBytes);
  if (m_nFilled > index) {
    const int64_t chunkStart = m_nStart + index * static_cast<int64_t>(m_nChunkBytes);
    if (windowEnd <= chunkStart + static_cast<int64_t>(m_filledBytes[static_cast<size_t>(index % m_nChunks)])) {
      data = Chunk(index) + (offset - chunkStart);
      return EWindow::eHit;
    }
  }
  if (m_failure != eCauseNone && windowEnd > m_nFailedAt) {
    cause = m_failure;
    m_bStreaming = false;  // a later request reads for itself
    return EWindow::eFailed;
  }
  return EWindow::eMiss;  // the end of the stream, or a file shorter than at the start
}

void CReadAhead::Run() {
  std::unique_lock<std::mutex> lock(m_mutex);
  for (;;) {
    m_changed.wait(lock, [&] {
      return m_bQuit || (m_bStreaming && !m_bDone && m_nFilled < m_nFirstHeld + m_nChunks);
    });
    if (m_bQuit) return;
    const uint64_t generation = m_nGeneration;
    const int64_t index = m_nFilled;
    const int64_t chunkStart = m_nStart + index * static_cast<int64_t>(m_nChunkBytes);
    const size_t wanted =
        static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(m_nChunkBytes + m_nWindowBytes), m_nEnd - chunkStart));
    lock.unlock();

    // The overlap with the chunk before (read whole, or there would be no
    // chunk after it) is copied rather than read again.
    uint8_t* chunk = Chunk(index);
    size_t got = 0;
    if (index > 0) {
      got = std::min(m_nWindowBytes, wanted);
      std::memcpy(chunk, Chunk(index - 1) + m_nChunkBytes, got);
    }
    size_t read = 0;
    const EFileCause cause = m_read(chunkStart + static_cast<int64_t>(got), chunk + got, wanted - got, read);
    got += read;

    lock.lock();
    if (generation != m_nGeneration) continue;  // restarted meanwhile
    m_filledBytes[static_cast<size_t>(index % m_nChunks)] = got;
    m_nFilled = index + 1;
    if (cause != eCauseNone) {
      m_failure = cause;
      m_nFailedAt = chunkStart + static_cast<int64_t>(got);
      m_bDone = true;
    } else if (got < wanted || chunkStart + static_cast<int64_t>(got) >= m_nEnd) {
      m_bDone = true;
    }
    m_changed.notify_all();
  }
}
