#pragma once

// CReadAhead: reads a file sequentially ahead of its consumer on background
// threads, so that the consumer finds its next window already in memory.
//
// The stream from a start offset is cut into chunks of chunkBytes; chunk i
// holds the bytes [start + i * chunkBytes, start + (i + 1) * chunkBytes +
// windowBytes), so every window of windowBytes that starts inside chunk i lies
// wholly in it. A ring of chunks is handed out in order to the reading
// threads, which may finish them out of order; a chunk is reused once the
// consumer has asked for a window a window's length past its end: a consumer
// that looked at what follows a record and comes back to the record (at most
// a window back) is served from memory, not read again. The consumer sees the
// stream as if one thread had read it: a window is served only when every
// chunk before its own read whole, and a failed or short read ends the stream
// there.
//
// Only Window, Start and Stop are called, all from the consuming thread. A
// window stays valid until the next call. The threads start with Start, idle
// at the end of the stream or after a read failure, and are joined by Stop
// and by the destructor; the chunks are freed by Stop.

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/FileCause.h"

// Chunks for a number of reading threads: two held by the consumer (its
// window's and the one before, for a step back), one being read by each
// thread, one ready.
constexpr int ReadAheadChunksFor(int threads) { return threads + 3; }

class CReadAhead {
 public:
  // Reads count bytes at offset into data; got says how many arrived (fewer
  // only at the end of the file, which is not a failure). Called on the
  // reading threads, several at a time.
  using ReadFn = std::function<EFileCause(int64_t offset, void* data, size_t count, size_t& got)>;

  static constexpr size_t kDefaultChunkBytes = size_t(512) << 10;
  // One thread keeps ahead of a conversion. A pass that does little with the
  // bytes (the scan) goes faster with three: fewer threads' copies held the
  // scan back (200 MB scanned in 0.064 s with one, 0.042 s with two, 0.036 s
  // with three), but during a conversion a second thread only costs CPU.
  static constexpr int kDefaultThreads = 1;
  static constexpr int kFastPassThreads = 3;
  static constexpr int kDefaultChunks = ReadAheadChunksFor(kDefaultThreads);

  // chunks is raised to threads + 2 so that no thread waits for another.
  CReadAhead(ReadFn read, size_t windowBytes, size_t chunkBytes = kDefaultChunkBytes, int chunks = kDefaultChunks,
             int threads = kDefaultThreads);
  ~CReadAhead();
  CReadAhead(const CReadAhead&) = delete;
  CReadAhead& operator=(const CReadAhead&) = delete;

  enum class EWindow {
    eHit,     // data points at windowBytes of the file at the offset
    eMiss,    // not read ahead: the caller reads the window itself
    eFailed,  // the read of bytes of this window failed (cause)
  };
  // The windowBytes at offset, waiting for the threads when they are about
  // to read them. A failure is given once; the stream then stops.
  EWindow Window(int64_t offset, const uint8_t*& data, EFileCause& cause);

  // Reads ahead from offset up to end (restarting when already running).
  // False when no thread or memory could be had: every window then misses.
  bool Start(int64_t offset, int64_t end);
  // Ends the threads and frees the chunks.
  void Stop();
  bool IsRunning() const { return !m_threads.empty() && m_bStreaming; }

 private:
  struct SSlot {
    std::unique_ptr<uint8_t[]> bytes;
    int64_t index = -1;  // the chunk it holds, -1 while none of this stream
    size_t filled = 0;   // bytes read into it
    bool busy = false;   // a thread is reading into it (maybe for an older stream)
  };

  void Run();
  SSlot& Slot(int64_t index) { return m_slots[static_cast<size_t>(index % m_nChunks)]; }
  int64_t ChunkStart(int64_t index) const { return m_nStart + index * static_cast<int64_t>(m_nChunkBytes); }
  // A chunk is read into a slot once the consumer is done with the slot's
  // chunk before, and only when that one ended: a slot holding a chunk not yet
  // followed by its whole run is not reused, so the run can be found in the ring.
  bool CanTakeNext() {
    return m_bStreaming && m_nNext < m_nLast && m_nNext < std::min(m_nFirstHeld, m_nWhole) + m_nChunks &&
           !Slot(m_nNext).busy;
  }

  const ReadFn m_read;
  const size_t m_nWindowBytes;
  const size_t m_nChunkBytes;
  const int m_nThreads;
  const int m_nChunks;
  std::vector<std::thread> m_threads;

  // Guarded by m_mutex (a slot's bytes belong to the thread that marked it busy).
  std::mutex m_mutex;
  std::condition_variable m_threadWake;    // a chunk may be taken, or quit
  std::condition_variable m_consumerWake;  // the awaited chunk was read, or the stream broke
  std::vector<SSlot> m_slots;    // their memory exists while the threads run
  bool m_bQuit = false;
  bool m_bStreaming = false;     // a stream was started and not stopped
  uint64_t m_nGeneration = 0;    // counts starts; a read of an older stream is dropped
  int64_t m_nStart = 0;          // file offset of chunk 0
  int64_t m_nEnd = 0;            // where the stream stops
  int64_t m_nFirstHeld = 0;      // oldest chunk the consumer may still use (a window back)
  int64_t m_nAwaited = -1;       // the chunk the consumer waits for (-1: not waiting)
  int64_t m_nNext = 0;           // next chunk to hand to a thread
  int64_t m_nWhole = 0;          // chunks [0, m_nWhole) were all read
  int64_t m_nLast = 0;           // chunks [0, m_nLast) may be served; cut at a short or failed read
  EFileCause m_failure = eCauseNone;  // of chunk m_nLast - 1
  int64_t m_nFailedAt = 0;       // first byte the failed read did not give
};
