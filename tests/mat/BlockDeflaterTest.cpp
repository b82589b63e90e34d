// One zlib stream deflated in blocks on worker threads, read back by zlib's
// own inflate, which checks the header and the adler32 of the whole input.

#include "platform/mat/BlockDeflater.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr size_t kBlock = CBlockDeflater::kDefaultBlockBytes;

std::vector<uint8_t> Random(size_t n, uint32_t seed) {
  std::mt19937 gen(seed);
  std::vector<uint8_t> bytes(n);
  for (uint8_t& b : bytes) b = uint8_t(gen());
  return bytes;
}

// A random 20000-byte pattern over and over: deflate finds each repeat only
// when a block is primed with the bytes before it.
std::vector<uint8_t> Repeating(size_t n) {
  const std::vector<uint8_t> pattern = Random(20000, 7);
  std::vector<uint8_t> bytes(n);
  for (size_t i = 0; i < n; ++i) bytes[i] = pattern[i % pattern.size()];
  return bytes;
}

std::vector<uint8_t> Inflate(const std::vector<uint8_t>& stream, int& result) {
  z_stream z{};
  EXPECT_EQ(inflateInit(&z), Z_OK);
  std::vector<uint8_t> out;
  uint8_t piece[65536];
  z.next_in = const_cast<Bytef*>(stream.data());
  z.avail_in = uInt(stream.size());
  do {
    z.next_out = piece;
    z.avail_out = sizeof piece;
    result = inflate(&z, Z_NO_FLUSH);
    out.insert(out.end(), piece, piece + (sizeof piece - z.avail_out));
  } while (result == Z_OK);
  EXPECT_EQ(z.avail_in, 0u) << "bytes after the stream's end";
  inflateEnd(&z);
  return out;
}

// Deflates input put in pieces of pieceBytes; the stream and the count the
// deflater says it wrote.
std::vector<uint8_t> Deflate(CBlockDeflater& deflater, const std::vector<uint8_t>& input, size_t pieceBytes,
                             uint64_t& written) {
  std::vector<uint8_t> stream;
  deflater.Start([&stream](const uint8_t* bytes, size_t n) {
    stream.insert(stream.end(), bytes, bytes + n);
    return true;
  });
  for (size_t at = 0; at < input.size(); at += pieceBytes)
    deflater.Put(input.data() + at, std::min(pieceBytes, input.size() - at));
  EXPECT_TRUE(deflater.Finish());
  written = deflater.Written();
  return stream;
}

std::vector<uint8_t> Deflate(const std::vector<uint8_t>& input, size_t pieceBytes, unsigned workers,
                             uint64_t& written) {
  CBlockDeflater deflater(Z_DEFAULT_COMPRESSION, 8, kBlock, workers);
  return Deflate(deflater, input, pieceBytes, written);
}

// The stream inflates to input, ends with its adler32 and starts as zlib's own.
void ExpectStreamOf(const std::vector<uint8_t>& stream, const std::vector<uint8_t>& input) {
  ASSERT_GE(stream.size(), 6u);
  EXPECT_EQ(stream[0], 0x78);
  EXPECT_EQ(stream[1], 0x9C);
  const uint32_t adler = uint32_t(adler32_z(adler32(0, nullptr, 0), input.data(), input.size()));
  const size_t n = stream.size();
  EXPECT_EQ(
      uint32_t(stream[n - 4]) << 24 | uint32_t(stream[n - 3]) << 16 | uint32_t(stream[n - 2]) << 8 | stream[n - 1],
      adler);
  int result = 0;
  const std::vector<uint8_t> inflated = Inflate(stream, result);
  EXPECT_EQ(result, Z_STREAM_END) << "inflate refused the stream";
  EXPECT_TRUE(inflated == input) << "inflated " << inflated.size() << " of " << input.size() << " bytes";
}

TEST(BlockDeflater, StreamsOfOneOrSeveralBlocksInflateToTheirInput) {
  struct SCase {
    const char* what;
    std::vector<uint8_t> input;
    size_t pieceBytes;
    unsigned workers;
  };
  const SCase cases[] = {
      {"empty", {}, 1, 2},
      {"one byte under a block, random", Random(kBlock - 1, 1), 4096, 2},
      {"exactly a block, random", Random(kBlock, 2), kBlock, 2},
      {"one byte over a block, random", Random(kBlock + 1, 3), 70001, 3},
      {"several blocks, random, one worker", Random(3 * kBlock + 12345, 4), 65536, 1},
      {"several blocks, repeating", Repeating(5 * kBlock + 3), 1000003, 3},
      {"exactly three blocks of zeros, put whole", std::vector<uint8_t>(3 * kBlock), 3 * kBlock, 2},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    uint64_t written = 0;
    const std::vector<uint8_t> stream = Deflate(c.input, c.pieceBytes, c.workers, written);
    EXPECT_EQ(written, stream.size());
    ExpectStreamOf(stream, c.input);
  }
}

TEST(BlockDeflater, BlocksArePrimedWithTheBytesBeforeThem) {
  // Unprimed, every block would store its first 20000 bytes: over 2 % of it.
  const std::vector<uint8_t> input = Repeating(6 * kBlock);
  uint64_t written = 0;
  const std::vector<uint8_t> stream = Deflate(input, 65536, 3, written);
  EXPECT_LT(stream.size(), 20000 + input.size() / 100);
}

TEST(BlockDeflater, ARefusedWriteFailsTheStreamWithoutHanging) {
  // The sink takes the header and the first block's output, then refuses.
  for (unsigned workers : {1u, 4u}) {
    SCOPED_TRACE(workers);
    int calls = 0;
    uint64_t accepted = 0;
    CBlockDeflater deflater(Z_DEFAULT_COMPRESSION, 8, kBlock, workers);
    deflater.Start([&](const uint8_t*, size_t n) {
      if (++calls > 2) return false;
      accepted += n;
      return true;
    });
    const std::vector<uint8_t> input = Random(kBlock, 9);
    for (int i = 0; i < 20; ++i) deflater.Put(input.data(), input.size());
    EXPECT_FALSE(deflater.Finish());
    EXPECT_EQ(deflater.Written(), accepted);
    EXPECT_EQ(calls, 3) << "nothing is written after the failure";

    // The next stream starts afresh on the same workers and blocks.
    const std::vector<uint8_t> next = Random(2 * kBlock + 5, 10);
    uint64_t written = 0;
    ExpectStreamOf(Deflate(deflater, next, 100000, written), next);
  }
}

TEST(BlockDeflater, AStreamLeftUnfinishedIsDroppedByTheNextAndByTheEnd) {
  CBlockDeflater deflater(Z_DEFAULT_COMPRESSION, 8, kBlock, 4);
  const std::vector<uint8_t> input = Random(9 * kBlock, 11);
  deflater.Start([](const uint8_t*, size_t) { return true; });
  deflater.Put(input.data(), input.size());
  uint64_t written = 0;
  ExpectStreamOf(Deflate(deflater, input, input.size(), written), input);
  deflater.Start([](const uint8_t*, size_t) { return true; });
  deflater.Put(input.data(), input.size());
  // The destructor joins the workers with blocks still queued.
}

}  // namespace
