#pragma once

// CBlockDeflater: zlib streams made on several cores, one after the other.
//
// The input is cut into blocks of blockBytes, copied as it is put. Each block
// is deflated raw on a small pool of worker threads, primed with the last
// 32 KiB of the block before it and ended with a sync flush (the last one
// with the stream's end), so the blocks' outputs joined in order are one
// deflate stream. The zlib header comes first and the adler32 of the whole
// input, joined from the blocks' own, last. At most two blocks per worker are
// in flight, so memory stays bounded whatever the input's size. The workers
// (started with the first stream) and the blocks serve every later stream.
//
// Start, Put and Finish are called from one thread; the output goes to the
// sink on that thread, in order. The first failure (a zlib error, no memory,
// a sink that refuses bytes) stops the stream: later puts are dropped and
// Finish gives false. The destructor ends and joins the workers.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class CBlockDeflater {
 public:
  // Takes bytes in order; false when they could not be written.
  using SinkFn = std::function<bool(const uint8_t* bytes, size_t count)>;

  static constexpr size_t kDefaultBlockBytes = size_t(1) << 20;

  // level and memLevel as for deflateInit2; workers 0: one per core, up to four.
  CBlockDeflater(int level, int memLevel, size_t blockBytes = kDefaultBlockBytes, unsigned workers = 0);
  ~CBlockDeflater();
  CBlockDeflater(const CBlockDeflater&) = delete;
  CBlockDeflater& operator=(const CBlockDeflater&) = delete;

  // Starts a stream into sink, dropping what is left of an unfinished one.
  void Start(SinkFn sink);
  void Put(const void* bytes, size_t count);
  // Ends the stream and writes what is left; false when anything failed.
  bool Finish();
  // Bytes given to the sink so far.
  uint64_t Written() const { return m_nWritten; }

 private:
  struct SBlock;
  class CWorkerStream;

  void StartWorkers();
  void Drop();
  void Submit(bool last);
  void WriteOut(bool wait);
  void Write(const uint8_t* bytes, size_t count);
  void Work();
  std::unique_ptr<SBlock> FreshBlock();

  SinkFn m_sink;
  const int m_nLevel;
  const int m_nMemLevel;
  const size_t m_nBlockBytes;
  const unsigned m_nWantedWorkers;
  size_t m_nMaxInFlight = 2;

  std::unique_ptr<SBlock> m_filling;               // the block being put into
  std::vector<std::unique_ptr<SBlock>> m_spare;    // written blocks kept for reuse
  std::deque<std::unique_ptr<SBlock>> m_inFlight;  // submitted, in stream order
  std::vector<std::thread> m_workers;              // none: blocks are deflated inline
  std::unique_ptr<CWorkerStream> m_inline;         // the stream for inline blocks
  uint32_t m_nAdler = 1;
  uint64_t m_nWritten = 0;
  bool m_bOk = false;  // no stream started
  bool m_bHeaderWritten = false;
  bool m_bFinished = false;
  bool m_bWorkersStarted = false;

  // Guarded by m_mutex.
  std::mutex m_mutex;
  std::condition_variable m_queued;
  std::condition_variable m_done;
  std::deque<SBlock*> m_queue;  // submitted, not yet taken by a worker
  bool m_bQuit = false;
};
