/*
 * Turns a byte stream into one zlib stream, deflating fixed-size blocks in parallel on a pool of
 * worker threads. Put copies input into the filling block. Submit primes the next block with the
 * last 32 KiB and hands the block to a worker, or deflates it inline when no thread started.
 * WriteOut writes finished blocks from the front of m_inFlight only, so output keeps input order,
 * and folds each block's adler32 into the running sum. Block state is shared with the workers
 * under m_mutex, and blocks are recycled through m_spare across streams.
 */
#include "platform/mat/BlockDeflater.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <system_error>

namespace {

// Deflate looks back at most this far: a block primed with this much of the
// input before it encodes as if the stream had never been cut.
constexpr size_t kWindowBytes = 32 * 1024;
// Given negated to deflateInit2, so workers emit raw deflate and the header and trailer are
// written here.
constexpr int kWindowBits = 15;
constexpr unsigned kMaxDefaultWorkers = 4;

// The two bytes zlib's own stream starts with for this level.
uint16_t ZlibHeader(int level) {
  if (level == Z_DEFAULT_COMPRESSION) level = 6;
  // Maps the level to the header's two-bit level field; for example 6 gives 2, and 9 gives 3.
  const unsigned levelFlags = level < 2 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
  unsigned header = (Z_DEFLATED + ((kWindowBits - 8) << 4)) << 8 | levelFlags << 6;
  // Rounds up so the 16-bit header is a multiple of 31, as zlib checks. For level 6: 0x7880 is
  // 30848, its remainder 3 adds 28, giving 30876 (0x789C).
  header += 31 - header % 31;
  return static_cast<uint16_t>(header);
}

}  // namespace

struct CBlockDeflater::SBlock {
  enum class EState { eQueued, eDone, eFailed };

  // Room for a full 32 KiB dictionary plus one block, so the primed tail and the data sit in one
  // buffer.
  explicit SBlock(size_t blockBytes) : input(new uint8_t[kWindowBytes + blockBytes]) {}
  uint8_t* Data() { return input.get() + dictBytes; }

  std::unique_ptr<uint8_t[]> input;  // the dictionary, then the block's bytes
  size_t dictBytes = 0;
  size_t dataBytes = 0;
  bool last = false;
  std::unique_ptr<uint8_t[]> output;
  size_t outCapacity = 0;
  size_t outBytes = 0;
  // 1 is the adler32 of no bytes, the start value adler32_combine builds on.
  uint32_t adler = 1;
  EState state = EState::eQueued;  // guarded by the deflater's mutex while queued
};

// A raw deflate state, made once per worker and reset for each block.
class CBlockDeflater::CWorkerStream {
 public:
  CWorkerStream(int level, int memLevel) {
    // A failed init is kept as m_bOk false, so every block given to this stream fails rather than
    // the constructor throwing.
    m_bOk = deflateInit2(&m_stream, level, Z_DEFLATED, -kWindowBits, memLevel, Z_DEFAULT_STRATEGY) == Z_OK;
  }
  ~CWorkerStream() {
    if (m_bOk) deflateEnd(&m_stream);
  }
  CWorkerStream(const CWorkerStream&) = delete;
  CWorkerStream& operator=(const CWorkerStream&) = delete;

  bool Deflate(SBlock& block) noexcept {
    try {
      return m_bOk && Run(block);
    } catch (const std::bad_alloc&) {
      return false;
    }
  }

 private:
  bool Run(SBlock& block) {
    // Clears the previous block's history so only the dictionary below is seen.
    if (deflateReset(&m_stream) != Z_OK) return false;
    // Priming with the previous input lets matches reach back across the cut, so the joined output
    // decodes as one stream.
    if (block.dictBytes != 0 &&
        deflateSetDictionary(&m_stream, block.input.get(), static_cast<uInt>(block.dictBytes)) != Z_OK)
      return false;
    // The bound covers the stream's end; a sync flush adds at most a few bytes more.
    const size_t bound = deflateBound(&m_stream, static_cast<uLong>(block.dataBytes)) + 64;
    if (block.outCapacity < bound) {
      // Frees the old buffer before taking the larger one, so both are never held at once.
      block.output.reset();
      block.output.reset(new uint8_t[bound]);
      block.outCapacity = bound;
    }
    m_stream.next_in = block.Data();
    m_stream.avail_in = static_cast<uInt>(block.dataBytes);
    m_stream.next_out = block.output.get();
    m_stream.avail_out = static_cast<uInt>(block.outCapacity);
    // A sync flush ends the block's output on a byte boundary without ending the stream, so the
    // next block's output can follow it directly.
    const int flush = block.last ? Z_FINISH : Z_SYNC_FLUSH;
    const int result = deflate(&m_stream, flush);
    // Output space used up could hide flushed bytes not yet emitted, so a middle block counts only
    // when room is left over.
    const bool complete =
        block.last ? result == Z_STREAM_END : result == Z_OK && m_stream.avail_in == 0 && m_stream.avail_out != 0;
    if (!complete) return false;
    block.outBytes = block.outCapacity - m_stream.avail_out;
    // This block's own checksum, started from 1; WriteOut joins the blocks' checksums in order.
    block.adler = static_cast<uint32_t>(adler32_z(1, block.Data(), block.dataBytes));
    return true;
  }

  z_stream m_stream{};
  bool m_bOk = false;
};

CBlockDeflater::CBlockDeflater(int level, int memLevel, size_t blockBytes, unsigned workers)
    : m_nLevel(level),
      m_nMemLevel(memLevel),
      m_nBlockBytes(std::max<size_t>(blockBytes, 1)),
      m_nWantedWorkers(workers != 0 ? workers
                                    : std::clamp(std::thread::hardware_concurrency(), 1u, kMaxDefaultWorkers)) {}

void CBlockDeflater::StartWorkers() {
  m_bWorkersStarted = true;
  try {
    while (m_workers.size() < m_nWantedWorkers) m_workers.emplace_back(&CBlockDeflater::Work, this);
  } catch (const std::system_error&) {
    // Fewer workers (or none: blocks are then deflated on the caller's thread).
  }
  // At least 2 even with no threads, so the inline path still bounds m_spare and waiting.
  m_nMaxInFlight = 2 * std::max<size_t>(m_workers.size(), 1);
}

void CBlockDeflater::Start(SinkFn sink) {
  // No worker may still be writing into a block of the old stream once its blocks are reused.
  Drop();
  if (!m_bWorkersStarted) StartWorkers();
  m_sink = std::move(sink);
  m_nAdler = 1;
  m_nWritten = 0;
  m_bOk = true;
  m_bHeaderWritten = m_bFinished = false;
}

// Takes back the blocks of an unfinished stream, once no worker holds them.
void CBlockDeflater::Drop() {
  {
    std::unique_lock lock(m_mutex);
    // Blocks not yet taken by a worker are failed and unqueued so no worker picks them up.
    for (SBlock* block : m_queue) block->state = SBlock::EState::eFailed;
    m_queue.clear();
    // Blocks already taken stay eQueued until their worker sets them, so this waits only for
    // those.
    m_done.wait(lock, [this] {
      return std::none_of(m_inFlight.begin(), m_inFlight.end(),
                          [](const auto& block) { return block->state == SBlock::EState::eQueued; });
    });
  }
  // Every block goes back to m_spare; with no worker holding any, the new stream can reuse them.
  for (auto& block : m_inFlight) m_spare.push_back(std::move(block));
  m_inFlight.clear();
  if (m_filling) m_spare.push_back(std::move(m_filling));
}

CBlockDeflater::~CBlockDeflater() {
  {
    std::lock_guard lock(m_mutex);
    // Set under the mutex so a worker between its check and its wait cannot miss the notify.
    m_bQuit = true;
  }
  m_queued.notify_all();
  for (std::thread& worker : m_workers) worker.join();
}

void CBlockDeflater::Work() {
  CWorkerStream stream(m_nLevel, m_nMemLevel);
  for (;;) {
    SBlock* block;
    {
      std::unique_lock lock(m_mutex);
      m_queued.wait(lock, [this] { return m_bQuit || !m_queue.empty(); });
      // Checked before the queue, so queued blocks are abandoned when quitting.
      if (m_bQuit) return;
      block = m_queue.front();
      m_queue.pop_front();
    }
    const bool ok = stream.Deflate(*block);
    {
      std::lock_guard lock(m_mutex);
      // Set under the mutex because WriteOut and Drop read it there.
      block->state = ok ? SBlock::EState::eDone : SBlock::EState::eFailed;
    }
    m_done.notify_one();
  }
}

std::unique_ptr<CBlockDeflater::SBlock> CBlockDeflater::FreshBlock() {
  // Keeps a reused block's output buffer and its capacity; only the input bookkeeping and state
  // are reset.
  if (m_spare.empty()) return std::make_unique<SBlock>(m_nBlockBytes);
  std::unique_ptr<SBlock> block = std::move(m_spare.back());
  m_spare.pop_back();
  block->dictBytes = block->dataBytes = 0;
  block->last = false;
  block->state = SBlock::EState::eQueued;
  return block;
}

void CBlockDeflater::Put(const void* bytes, size_t count) {
  const auto* in = static_cast<const uint8_t*>(bytes);
  try {
    // m_bOk is false before any Start, so puts without a stream are dropped.
    while (m_bOk && !m_bFinished && count != 0) {
      if (!m_filling) m_filling = FreshBlock();
      // A full block is submitted only once more bytes arrive, so the last block always holds the
      // tail. With blockBytes 4 and 10 bytes put, two blocks of 4 are submitted and Finish sends
      // the 2 left as last.
      if (m_filling->dataBytes == m_nBlockBytes) {
        Submit(false);
        continue;
      }
      const size_t n = std::min(count, m_nBlockBytes - m_filling->dataBytes);
      std::memcpy(m_filling->Data() + m_filling->dataBytes, in, n);
      m_filling->dataBytes += n;
      in += n;
      count -= n;
    }
  } catch (const std::bad_alloc&) {
    m_bOk = false;
  }
}

bool CBlockDeflater::Finish() {
  // A second call gives the first call's result without writing again.
  if (m_bFinished) return m_bOk;
  m_bFinished = true;
  try {
    // With nothing put, this submits an empty last block, so even empty input yields a header, a
    // final block and a trailer.
    if (m_bOk) Submit(true);
    while (m_bOk && !m_inFlight.empty()) WriteOut(true);
  } catch (const std::bad_alloc&) {
    m_bOk = false;
  }
  if (!m_bOk) return false;
  // The adler32 of the whole input, most significant byte first.
  const uint8_t trailer[4] = {uint8_t(m_nAdler >> 24), uint8_t(m_nAdler >> 16), uint8_t(m_nAdler >> 8),
                              uint8_t(m_nAdler)};
  Write(trailer, sizeof trailer);
  return m_bOk;
}

// Queues the filling block (the stream's end when last) and starts the next
// one primed with its tail; writes what is done, waiting while too many are
// in flight.
void CBlockDeflater::Submit(bool last) {
  std::unique_ptr<SBlock> block = m_filling ? std::move(m_filling) : FreshBlock();
  block->last = last;
  if (!last) {
    m_filling = FreshBlock();
    const size_t held = block->dictBytes + block->dataBytes;
    // Counts dictionary and data together: with 10 KiB blocks, 22 KiB of the old dictionary and
    // the 10 KiB of data pass on.
    const size_t tail = std::min(held, kWindowBytes);
    std::memcpy(m_filling->input.get(), block->input.get() + held - tail, tail);
    m_filling->dictBytes = tail;
  }
  SBlock* queued = block.get();
  // Queued in m_inFlight before deflating, so WriteOut meets blocks in submission order.
  m_inFlight.push_back(std::move(block));
  if (m_workers.empty()) {
    if (!m_inline) m_inline = std::make_unique<CWorkerStream>(m_nLevel, m_nMemLevel);
    // No mutex is taken here, since no worker thread exists to share the state.
    queued->state = m_inline->Deflate(*queued) ? SBlock::EState::eDone : SBlock::EState::eFailed;
  } else {
    {
      std::lock_guard lock(m_mutex);
      m_queue.push_back(queued);
    }
    m_queued.notify_one();
  }
  // Writes whatever is done at the front without blocking; the loop then waits only while the
  // in-flight limit is reached.
  WriteOut(false);
  while (m_bOk && m_inFlight.size() >= m_nMaxInFlight) WriteOut(true);
}

// Writes the finished blocks at the front of the stream, first waiting for
// the oldest one when asked to.
void CBlockDeflater::WriteOut(bool wait) {
  while (m_bOk && !m_inFlight.empty()) {
    SBlock& block = *m_inFlight.front();
    {
      std::unique_lock lock(m_mutex);
      // Only the front block is ever waited for; later blocks that finished first wait their turn.
      if (block.state == SBlock::EState::eQueued) {
        if (!wait) return;
        m_done.wait(lock, [&block] { return block.state != SBlock::EState::eQueued; });
      }
    }
    // Waiting is asked for the oldest block only; the rest are written only if already done.
    wait = false;
    if (block.state == SBlock::EState::eFailed) {
      m_bOk = false;
      return;
    }
    if (!m_bHeaderWritten) {
      const uint16_t header = ZlibHeader(m_nLevel);
      const uint8_t bytes[2] = {uint8_t(header >> 8), uint8_t(header)};
      // Written just before the first block's output, so nothing reaches the sink before a block
      // is done.
      Write(bytes, sizeof bytes);
      m_bHeaderWritten = true;
    }
    Write(block.output.get(), block.outBytes);
    // Joining checksums in stream order with each block's length gives the adler32 of all input.
    m_nAdler = static_cast<uint32_t>(adler32_combine(m_nAdler, block.adler, static_cast<z_off_t>(block.dataBytes)));
    // Keeps at most one more spare than the in-flight limit; past that the block is freed by the
    // pop.
    if (m_spare.size() <= m_nMaxInFlight) m_spare.push_back(std::move(m_inFlight.front()));
    m_inFlight.pop_front();
  }
}

void CBlockDeflater::Write(const uint8_t* bytes, size_t count) {
  if (!m_bOk || count == 0) return;
  // A refusal stops the stream; m_nWritten counts only bytes the sink took.
  if (!m_sink(bytes, count)) {
    m_bOk = false;
    return;
  }
  m_nWritten += count;
}
