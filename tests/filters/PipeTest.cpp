/*
 * Tests CPipe, a ring of fixed-size blocks that a writer fills and commits and a reader gets and
 * releases. Most cases come from a table of scenarios, each a pipe size and a script of tokens
 * that one parameterized test replays. The test turns every returned pointer into a block index by
 * its byte offset from the pipe's first write block. Each commit is tagged with its own commit
 * number, counting up from 1, as the length, so a read length shows which commit a block holds.
 * Two direct tests check that bytes and lengths survive a full write-read cycle, and that
 * committed lengths can be looked up ahead of the oldest block.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <sstream>
#include <string>

#include "filters/Pipe.h"

namespace {

// One scenario: a pipe geometry and a script of operations with their
// expected results. Tokens:
//   wN/F  GetWriteBlock gives block N ('-' for null) and last-free flag F ('=': left untouched)
//   c     SetWriteBlockLength(commit number, from 1) and CommitWriteBlock
//   pc    the same through PeekWriteBlock, without GetWriteBlock
//   rN    GetReadBlock gives block N ('-' for null); kN the same for PeekReadBlock
//   lN    GetReadBlockLength is N
//   x     ReleaseReadBlock
//   uN fN GetUsedCount, GetFreeCount
struct SPipeScenario {
  // Readable label for the scenario; it also becomes the gtest parameter name once its
  // non-alphanumeric characters are replaced.
  const char* name;
  int blockSize;
  int blockCount;
  // Tokens separated by whitespace and replayed in order against one pipe, so each token sees the
  // state the earlier tokens left.
  const char* script;
};

// Example, "commit into a full pipe loses the oldest": commits 1, 2 and 3 fill blocks 0 to 2, and
// pc puts commit 4 into block 0. The reader then sees blocks 1, 2, 0 with lengths 2, 3, 4, and the
// first commit is gone. The last scenario asks for 2^20 × 2^12 = 2^32 bytes.
const SPipeScenario kScenarios[] = {
    {"new pipe", 16, 3, "u0 f3 r- k- w0/0"},
    {"single block is the last free one", 16, 1, "w0/1 c u1 f0 w-/1"},
    {"repeated gets hand out the same block", 16, 3, "w0/0 w0/= c w1/0 r0 r0 k0 l1 x u0"},
    {"three blocks fill the pipe", 16, 3, "w0/0 c w1/0 c w2/1 c w-/1 u3 f0 r0 l1 x f1 w0/1"},
    {"offsets wrap to block 0", 16, 3, "w0/0 c r0 x w1/0 c r1 x w2/0 c r2 x w0/0 c r0 l4 x u0"},
    {"commit into a full pipe loses the oldest", 16, 3, "w0/0 c w1/0 c w2/1 c pc u3 r1 l2 x r2 l3 x r0 l4 x u0 r-"},
    {"stray release on an empty pipe changes nothing", 16, 3, "x x u0 f3 w0/0 c r0 l1 x u0 r-"},
    {"release without a get frees the oldest block", 16, 3, "w0/0 c w1/0 c x r1 l2"},
    {"zero block size hands out nothing", 0, 10, "w-/1 r- k- u0 f0"},
    {"zero block count hands out nothing", 20000, 0, "w-/1 r- k- u0 f0 x c u0"},
    {"negative sizes hand out nothing", -4, 3, "w-/1 r- u0"},
    {"a ring too large for 32-bit offsets hands out nothing", 1 << 20, 1 << 12, "w-/1 r- u0 f0"},
};

class PipeScenarioTest : public testing::TestWithParam<SPipeScenario> {};

// Turns a pointer into a block number: 32 bytes past base with blockSize 16 gives 2. Null maps to
// -1, so it compares with ParseIndex's '-'.
int BlockIndex(const uint8_t* block, const uint8_t* base, int blockSize) {
  return block == nullptr ? -1 : static_cast<int>((block - base) / blockSize);
}

// "-" stands for an expected null block and maps to -1, the value BlockIndex gives for null.
int ParseIndex(const std::string& text) { return text == "-" ? -1 : std::stoi(text); }

TEST_P(PipeScenarioTest, FollowsScript) {
  const SPipeScenario& s = GetParam();
  CPipe pipe(s.blockSize, s.blockCount);
  // Taken from the fresh pipe as the address of block 0; the "new pipe" scenario confirms that the
  // first GetWriteBlock returns this same block.
  const uint8_t* base = pipe.PeekWriteBlock();
  // Counts c and pc tokens, so the nth commit carries length n and an l token identifies which
  // commit a read block holds.
  int commits = 0;
  std::istringstream script(s.script);
  std::string token;
  while (script >> token) {
    SCOPED_TRACE(token);
    // For "pc" the argument is "c" and is ignored; the p case only needs the first letter.
    const std::string arg = token.substr(1);
    switch (token[0]) {
      case 'w': {
        // Sentinel that GetWriteBlock would have to leave alone: a '=' flag in the script expects
        // it to stay -7.
        int lastFree = -7;
        const uint8_t* block = pipe.GetWriteBlock(lastFree);
        // Splits "w0/1" into block "0" and last-free flag "1".
        const size_t slash = arg.find('/');
        EXPECT_EQ(BlockIndex(block, base, s.blockSize), ParseIndex(arg.substr(0, slash)));
        const std::string flag = arg.substr(slash + 1);
        EXPECT_EQ(lastFree, flag == "=" ? -7 : std::stoi(flag));
        break;
      }
      case 'c':
        pipe.SetWriteBlockLength(static_cast<uint32_t>(++commits));
        pipe.CommitWriteBlock();
        break;
      // Reached by the "pc" token: it commits through the block PeekWriteBlock exposes, without
      // calling GetWriteBlock first.
      case 'p':
        ASSERT_NE(pipe.PeekWriteBlock(), nullptr);
        pipe.SetWriteBlockLength(static_cast<uint32_t>(++commits));
        pipe.CommitWriteBlock();
        break;
      case 'r':
        EXPECT_EQ(BlockIndex(pipe.GetReadBlock(), base, s.blockSize), ParseIndex(arg));
        break;
      case 'k':
        EXPECT_EQ(BlockIndex(pipe.PeekReadBlock(), base, s.blockSize), ParseIndex(arg));
        break;
      case 'l':
        EXPECT_EQ(pipe.GetReadBlockLength(), static_cast<uint32_t>(std::stoi(arg)));
        break;
      case 'x':
        pipe.ReleaseReadBlock();
        break;
      case 'u':
        EXPECT_EQ(pipe.GetUsedCount(), std::stoi(arg));
        break;
      case 'f':
        EXPECT_EQ(pipe.GetFreeCount(), std::stoi(arg));
        break;
      // Catches mistyped scripts instead of silently skipping a token.
      default:
        FAIL() << "unknown token";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Pipe, PipeScenarioTest, testing::ValuesIn(kScenarios),
                         [](const testing::TestParamInfo<SPipeScenario>& info) {
                           std::string name = info.param.name;
                           // Test names may only hold letters, digits and underscores, so "32-bit"
                           // becomes "32_bit".
                           for (char& ch : name)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

TEST(PipeTest, BlocksCarryTheirBytesAndLengthsInCommitOrder) {
  // Only two blocks for five rounds, so the ring wraps twice while each round writes, commits,
  // reads and releases one block.
  CPipe pipe(8, 2);
  EXPECT_EQ(pipe.GetBlockSize(), 8);
  for (uint8_t round = 0; round < 5; ++round) {
    int lastFree = 0;
    uint8_t* block = pipe.GetWriteBlock(lastFree);
    ASSERT_NE(block, nullptr);
    block[0] = round;
    pipe.SetWriteBlockLength(round + 1u);
    EXPECT_EQ(pipe.GetWriteBlockLength(), round + 1u);
    pipe.CommitWriteBlock();
    const uint8_t* read = pipe.GetReadBlock();
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read[0], round);
    EXPECT_EQ(pipe.GetReadBlockLength(), round + 1u);
    pipe.ReleaseReadBlock();
  }
}

// GetCommittedLength(n) reads the nth committed block counting from the oldest: 3 then 5, and 0
// where nothing is committed. After one release, index 0 moves to the second commit.
TEST(PipeTest, CommittedLengthLooksAheadOfTheOldestBlock) {
  CPipe pipe(8, 3);
  for (uint32_t length : {3u, 5u}) {
    int lastFree = 0;
    pipe.GetWriteBlock(lastFree);
    pipe.SetWriteBlockLength(length);
    pipe.CommitWriteBlock();
  }
  EXPECT_EQ(pipe.GetCommittedLength(0), 3u);
  EXPECT_EQ(pipe.GetCommittedLength(1), 5u);
  EXPECT_EQ(pipe.GetCommittedLength(2), 0u);  // not committed
  pipe.ReleaseReadBlock();
  EXPECT_EQ(pipe.GetCommittedLength(0), 5u);
}

}  // namespace
