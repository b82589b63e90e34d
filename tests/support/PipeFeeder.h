#pragma once

// Feeds a byte stream into a block pipe for tests of pipeline stages: the
// stream is cut into blocks at chosen offsets, and the blocks are committed
// when the test says so. Also takes blocks back out of a pipe.
//
//   CPipe pipe(64, 8);
//   pipefeed::CPipeFeeder feeder(pipe);
//   feeder.Queue(stream, pipefeed::WriterCuts(stream, 64));  // or chosen cuts, e.g. {60, 74}
//   feeder.Commit(1);   // first block only
//   ... stage.Process() ...
//   feeder.CommitAll();
//   pipebuild::Bytes out = pipefeed::Join(pipefeed::TakeBlocks(outputPipe));

#include <cstddef>
#include <deque>
#include <random>
#include <vector>

#include "filters/Pipe.h"
#include "tests/support/PipeRecordBuilder.h"

namespace pipefeed {

using pipebuild::Bytes;

// Block ends that pack the records of a well-formed stream the way a pipe
// writer does: blocks of at most blockSize bytes, a record's first 4 bytes
// never split, a record that would split them starting the next block.
// Every record must be at most blockSize bytes.
std::vector<size_t> WriterCuts(const Bytes& stream, size_t blockSize);
// The same with blocks closed early at random (each block holds between
// minFill and blockSize bytes, as the writers' flushes leave them).
std::vector<size_t> RandomWriterCuts(const Bytes& stream, size_t blockSize, std::mt19937& rng, size_t minFill = 4);

class CPipeFeeder {
 public:
  explicit CPipeFeeder(IPipe& pipe) : m_pipe(pipe) {}

  // Queues the stream cut at the given ascending offsets: blocks
  // [0, cuts[0]), [cuts[0], cuts[1]), ..., [cuts.back(), end).
  void Queue(const Bytes& stream, const std::vector<size_t>& cuts);
  void QueueBlock(const Bytes& block) { m_queue.push_back(block); }
  // Writes and commits up to n queued blocks, fewer when the pipe is full;
  // returns how many were committed.
  int Commit(int n = 1);
  int CommitAll() { return Commit(static_cast<int>(m_queue.size())); }
  size_t Queued() const { return m_queue.size(); }

 private:
  IPipe& m_pipe;
  std::deque<Bytes> m_queue;
};

// Every committed block of a pipe, in order, each released.
std::vector<Bytes> TakeBlocks(IPipe& pipe, int maxBlocks = -1);
Bytes Join(const std::vector<Bytes>& blocks);
// True when the blocks frame records as pipe writers must: no record head
// split by a block end, each record continuing into at most one more block,
// and the stream ending at a record end.
bool FramedLikeWriters(const std::vector<Bytes>& blocks);

}  // namespace pipefeed
