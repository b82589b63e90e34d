/*
 * Cuts record streams into pipe-sized blocks, queues them, and commits them to a pipe when the
 * test asks; it also reads blocks back out and checks how they frame records. WriterCuts and
 * RandomWriterCuts both run Pack, which walks the records by their 2-byte size words and yields
 * the cut offsets that CPipeFeeder::Queue uses. Commit then moves the queue into the pipe's write
 * blocks. TakeBlocks, Join and FramedLikeWriters inspect what a stage wrote.
 */
#include "tests/support/PipeFeeder.h"

#include <cstring>
#include <stdexcept>

#include "platform/LeBytes.h"

namespace pipefeed {

namespace {

// Packs records into blocks whose capacity capacityOf() gives, one block at a time.
template <typename Capacity>
std::vector<size_t> Pack(const Bytes& stream, Capacity capacityOf) {
  std::vector<size_t> cuts;
  size_t blockStart = 0;
  size_t capacity = capacityOf(0);
  size_t pos = 0;
  while (pos + 2 <= stream.size()) {
    const size_t size = le::GetU16(stream.data(), pos);
    // A zero size word ends the walk, since it could never move pos forward.
    if (size == 0) break;
    const size_t used = pos - blockStart;
    if (used + size > capacity) {
      const size_t room = capacity - used;
      // With fewer than 4 bytes of room the record's head would be split, so the block ends before
      // the record; otherwise the block is filled and the record continues. Example, blockSize 64
      // and two 40-byte records: at pos 40 the room is 24, the cut is 64, and 16 bytes carry into
      // the next block.
      const size_t cut = room < 4 ? pos : pos + room;
      cuts.push_back(cut);
      blockStart = cut;
      capacity = capacityOf(pos + size - cut);
    }
    pos += size;
  }
  // A cut at the very end would mark no boundary, so cuts stay strictly inside the stream.
  if (!cuts.empty() && cuts.back() == stream.size()) cuts.pop_back();
  return cuts;
}

}  // namespace

std::vector<size_t> WriterCuts(const Bytes& stream, size_t blockSize) {
  return Pack(stream, [blockSize](size_t) { return blockSize; });
}

std::vector<size_t> RandomWriterCuts(const Bytes& stream, size_t blockSize, std::mt19937& rng, size_t minFill) {
  return Pack(stream, [&](size_t carried) {
    // The drawn capacity is raised to the bytes carried over, but not past blockSize, so the rest
    // of a split record fits in the next block.
    const size_t low = std::max(minFill, carried);
    return std::uniform_int_distribution<size_t>(std::min(low, blockSize), blockSize)(rng);
  });
}

void CPipeFeeder::Queue(const Bytes& stream, const std::vector<size_t>& cuts) {
  size_t start = 0;
  for (size_t cut : cuts) {
    m_queue.emplace_back(stream.begin() + start, stream.begin() + cut);
    start = cut;
  }
  // With no cuts the whole stream becomes one block, even when the stream is empty.
  if (start < stream.size() || cuts.empty()) m_queue.emplace_back(stream.begin() + start, stream.end());
}

int CPipeFeeder::Commit(int n) {
  int committed = 0;
  while (committed < n && !m_queue.empty()) {
    int lastFree = 0;
    uint8_t* block = m_pipe.GetWriteBlock(lastFree);
    // A null block means the pipe is full; the remaining blocks stay queued for a later call.
    if (block == nullptr) break;
    const Bytes& bytes = m_queue.front();
    if (bytes.size() > static_cast<size_t>(m_pipe.GetBlockSize()))
      throw std::length_error("a queued block is larger than the pipe's blocks");
    if (!bytes.empty()) std::memcpy(block, bytes.data(), bytes.size());
    m_pipe.SetWriteBlockLength(static_cast<uint32_t>(bytes.size()));
    m_pipe.CommitWriteBlock();
    m_queue.pop_front();
    ++committed;
  }
  return committed;
}

std::vector<Bytes> TakeBlocks(IPipe& pipe, int maxBlocks) {
  std::vector<Bytes> blocks;
  // A negative maxBlocks takes blocks until the pipe has none left to read.
  while (maxBlocks < 0 || static_cast<int>(blocks.size()) < maxBlocks) {
    const uint8_t* block = pipe.GetReadBlock();
    if (block == nullptr) break;
    blocks.emplace_back(block, block + pipe.GetReadBlockLength());
    pipe.ReleaseReadBlock();
  }
  return blocks;
}

Bytes Join(const std::vector<Bytes>& blocks) {
  Bytes out;
  for (const Bytes& b : blocks) out.insert(out.end(), b.begin(), b.end());
  return out;
}

bool FramedLikeWriters(const std::vector<Bytes>& blocks) {
  size_t carried = 0;  // bytes of a record continued from the previous block
  for (const Bytes& block : blocks) {
    // A continuation longer than the whole next block would mean a record spans more than two
    // blocks.
    if (carried > block.size()) return false;
    size_t pos = carried;
    carried = 0;
    while (pos < block.size()) {
      if (block.size() - pos < 4) return false;
      const size_t size = le::GetU16(block.data(), pos);
      // A size below the 4-byte head is invalid, and it would also stop pos from moving.
      if (size < 4) return false;
      if (pos + size > block.size()) {
        carried = pos + size - block.size();
        break;
      }
      pos += size;
    }
  }
  return carried == 0;
}

}  // namespace pipefeed
