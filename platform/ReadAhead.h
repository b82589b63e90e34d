#pragma once

// CReadAhead: reads a file sequentially ahead of its consumer on a background
// thread, so that the consumer finds its next window already in memory.
//
// The stream from a start offset is cut into chunks of chunkBytes; chunk i
// holds the bytes [start + i * chunkBytes, start + (i + 1) * chunkBytes +
// windowBytes), so every window of windowBytes that starts inside chunk i lies
// wholly in it. A small ring of chunks is filled in order; a chunk is reused
// once the consumer has asked for a window in a later chunk.
//
// Only Window, Start and Stop are called, all from the consuming thread. A
// window stays valid until the next call. The thread starts with Start, ends
// at the end of the stream or on a read failure, and is joined by Stop and by
// the destructor; the chunks are freed by Stop.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/FileCause.h"

class CReadAhead {
 public:
  // Reads count bytes at offset into data; got says how many arrived (fewer
  // only at the end of the file, which is not a failure). Called on the
  // read-ahead thread.
  using ReadFn = std::function<EFileCause(int64_t offset, void* data, size_t count, size_t& got)>;

  static constexpr size_t kDefaultChunkBytes = size_t(512) << 10;
  static constexpr int kDefaultChunks = 3;

  CReadAhead(ReadFn read, size_t windowBytes, size_t chunkBytes = kDefaultChunkBytes, int chunks = kDefaultChunks);
  ~CReadAhead();
  CReadAhead(const CReadAhead&) = delete;
  CReadAhead& operator=(const CReadAhead&) = delete;

  enum class EWindow {
    eHit,     // data points at windowBytes of the file at the offset
    eMiss,    // not read ahead: the caller reads the window itself
    eFailed,  // the thread's read of bytes of this window failed (cause)
  };
  // The windowBytes at offset, waiting for the thread when it is about to
  // read them. A failure is given once; the stream then stops.
  EWindow Window(int64_t offset, const uint8_t*& data, EFileCause& cause);

  // Reads ahead from offset up to end (restarting when already running).
  // False when no thread or memory could be had: every window then misses.
  bool Start(int64_t offset, int64_t end);
  // Ends the thread and frees the chunks.
  void Stop();
  bool IsRunning() const { return m_thread.joinable() && m_bStreaming; }
  size_t ChunkBytes() const { return m_nChunkBytes; }

 private:
  void Run();
  uint8_t* Chunk(int64_t index) { return m_chunks[static_cast<size_t>(index % m_nChunks)].get(); }

  const ReadFn m_read;
  const size_t m_nWindowBytes;
  const size_t m_nChunkBytes;
  const int m_nChunks;
  std::vector<std::unique_ptr<uint8_t[]>> m_chunks;  // allocated while the thread runs
  std::thread m_thread;

  // Guarded by m_mutex.
  std::mutex m_mutex;
  std::condition_variable m_changed;
  bool m_bQuit = false;
  bool m_bStreaming = false;     // a stream was started and not stopped
  uint64_t m_nGeneration = 0;    // counts starts; a read of an older stream is dropped
  int64_t m_nStart = 0;          // file offset of chunk 0
  int64_t m_nEnd = 0;            // where the stream stops
  int64_t m_nFirstHeld = 0;      // oldest chunk the consumer may still use
  int64_t m_nFilled = 0;         // chunks [0, m_nFilled) are read
  bool m_bDone = false;          // no chunk beyond m_nFilled will come
  EFileCause m_failure = eCauseNone;
  int64_t m_nFailedAt = 0;       // first byte the failed read did not give
  std::vector<size_t> m_filledBytes;  // bytes held by the chunk in each slot
};
