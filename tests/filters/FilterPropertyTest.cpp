#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "filters/Filter.h"
#include "tests/filters/support/TestStages.h"
#include "tests/support/PipeFeeder.h"
#include "tests/support/PipeRecordBuilder.h"

namespace {

using pipebuild::Bytes;

// Passes records on, refusing some offers at random as a stage with a full
// output pipe would.
class CFlakyPassThrough : public teststage::CPassThroughStage {
 public:
  explicit CFlakyPassThrough(std::mt19937& rng) : m_rng(rng) {}
  int ProcessRecord() override {
    if (std::uniform_int_distribution<int>(0, 6)(m_rng) == 0) return eNoEnoughSpaceInPipe;
    return PassCurrentRecord();
  }

 private:
  std::mt19937& m_rng;
};

Bytes RandomStream(std::mt19937& rng, size_t maxRecord) {
  auto pick = [&rng](size_t lo, size_t hi) { return std::uniform_int_distribution<size_t>(lo, hi)(rng); };
  Bytes stream;
  const size_t records = pick(0, 60);
  for (size_t i = 0; i < records; ++i) {
    if (pick(0, 1) == 0) {
      std::vector<int16_t> samples(pick(0, (maxRecord - 14) / 2));
      for (int16_t& s : samples) s = static_cast<int16_t>(pick(0, 65535));
      pipebuild::Append(stream, pipebuild::Data(static_cast<uint16_t>(pick(0, 65535)), samples,
                                                static_cast<uint32_t>(pick(0, 1u << 31))));
    } else {
      static const char kTypes[] = {'M', 'S', 'h', 'C', 'L', 'x'};
      Bytes body(pick(0, std::min<size_t>(maxRecord, 1000) - 4) & ~size_t{1});
      for (uint8_t& b : body) b = static_cast<uint8_t>(pick(0, 255));
      pipebuild::Append(stream, pipebuild::Record(kTypes[pick(0, 5)], body, static_cast<uint8_t>(pick(0, 255))));
    }
  }
  return stream;
}

// Random record streams cut into random blocks, committed a few at a time,
// through a stage that refuses now and then, with an output pipe drained at
// random: the output is the input, framed as writers must frame it.
TEST(FilterPropertyTest, PassThroughReproducesRandomStreams) {
  std::mt19937 rng(20261213);
  auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int round = 0; round < 400; ++round) {
    SCOPED_TRACE(round);
    const int inSize = pick(16, 600), outSize = pick(16, 600);
    CPipe input(inSize, pick(2, 6)), output(outSize, pick(2, 5));
    const Bytes stream = RandomStream(rng, static_cast<size_t>(std::min(inSize, outSize)));
    pipefeed::CPipeFeeder feeder(input);
    feeder.Queue(stream, pipefeed::RandomWriterCuts(stream, static_cast<size_t>(inSize), rng));

    CFlakyPassThrough stage(rng);
    stage.SetDrainInput(pick(0, 3) != 0);
    ASSERT_EQ(stage.SetInputPipe(&input), eOK);
    ASSERT_EQ(stage.SetOutputPipe(&output), eOK);
    std::vector<Bytes> out;
    bool done = false;
    for (int step = 0; step < 20000 && !done; ++step) {
      feeder.Commit(pick(0, 2));
      const int rc = stage.Process();
      ASSERT_TRUE(rc == eOK || rc == eNoEnoughSpaceInPipe || rc == eEmptyPipe) << rc;
      for (Bytes& b : pipefeed::TakeBlocks(output, pick(0, 2))) out.push_back(std::move(b));
      done = rc == eEmptyPipe && feeder.Queued() == 0 && input.GetUsedCount() == 0;
    }
    ASSERT_TRUE(done);
    stage.FlushOutput();  // the one-record form leaves its last block to the owner
    for (Bytes& b : pipefeed::TakeBlocks(output)) out.push_back(std::move(b));
    ASSERT_EQ(pipefeed::Join(out), stream);
    EXPECT_TRUE(pipefeed::FramedLikeWriters(out));
  }
}

}  // namespace
