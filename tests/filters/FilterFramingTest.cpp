/*
 * Checks how a filter stage frames records in pipe blocks. The writers, WriteRecord and
 * WriteRecordWithData, fill an output block and start a record's 4-byte head only where the whole
 * head fits. They commit a block when it is full, when Process finds no input, or on FlushOutput.
 * Process takes committed input blocks, rebuilds records that run on into the next block, and
 * offers each whole record once to the stage; a refused record is offered again on the next call.
 * Pipes bind once per stage, and a malformed stream leaves an error that later Process calls keep
 * returning.
 */
#include <gtest/gtest.h>

#include <vector>

#include "filters/Filter.h"
#include "tests/filters/support/TestStages.h"
#include "tests/support/PipeFeeder.h"
#include "tests/support/PipeRecordBuilder.h"

namespace {

using pipebuild::Bytes;
using teststage::CPassThroughStage;
using teststage::CRecordingStage;

std::vector<size_t> Lengths(const std::vector<Bytes>& blocks) {
  std::vector<size_t> lengths;
  for (const Bytes& b : blocks) lengths.push_back(b.size());
  return lengths;
}

// Collects the bytes of every record the recording stage was offered, in the order of the offers.
std::vector<Bytes> Records(const std::vector<teststage::SOffer>& offers) {
  std::vector<Bytes> records;
  for (const auto& o : offers) records.push_back(o.record);
  return records;
}

// A 10-byte command, a 'd' record of five samples (24 bytes) and a stop record.
const Bytes kCommand = pipebuild::Command('M', 7, {1, 2, 3, 4});
// The 24 bytes are a 14-byte 'd' head and five 2-byte samples. In kStream this record spans bytes
// 10 to 34, and the cut offsets below count from the start of kStream.
const Bytes kData = pipebuild::Data(10001, {1, 2, 3, 4, 5}, 777, 2, 1);
const Bytes kStop = pipebuild::StopOfSaving(2.5);
const Bytes kStream = pipebuild::Concat({kCommand, kData, kStop});

TEST(FilterFramingTest, EmptyInputCommitsThePartlyFilledOutputBlock) {
  CPipe input(64, 4), output(64, 4);
  CPassThroughStage stage;
  stage.SetInputPipe(&input);
  stage.SetOutputPipe(&output);
  ASSERT_EQ(stage.WriteRecord(kCommand.data()), eOK);
  // The written record sits in a block that is not committed yet, so the pipe still shows no used
  // block.
  EXPECT_EQ(output.GetUsedCount(), 0);
  // With nothing to read, Process commits the partly filled output block before it reports the
  // empty pipe.
  EXPECT_EQ(stage.Process(), eEmptyPipe);
  EXPECT_EQ(pipefeed::TakeBlocks(output), std::vector<Bytes>{kCommand});
  EXPECT_EQ(stage.Process(), eEmptyPipe);  // nothing more to commit
  EXPECT_EQ(output.GetUsedCount(), 0);
}

TEST(FilterFramingTest, RecordHeadsNeverCrossAnOutputBlockEnd) {
  struct SCase {
    size_t first, second;
    std::vector<size_t> lengths;
  };
  const SCase cases[] = {
      {30, 10, {30, 10}},  // 2 bytes left: the second record starts the next block
      {28, 10, {32, 6}},   // 4 bytes left: the head fits, the rest follows
      {32, 10, {32, 10}},  // exactly full
      {22, 10, {32}},      // exactly filled by the second
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.first);
    CPipe output(32, 4);
    CPassThroughStage stage;
    stage.SetOutputPipe(&output);
    // Record sizes count the 4-byte head, so first and second are whole record lengths. In the
    // {28, 10} case, 32 - 28 = 4 bytes are left in the block: just room for the head, and the
    // other 6 bytes open the next block.
    const Bytes a = pipebuild::Record('x', Bytes(c.first - 4, 0x11));
    const Bytes b = pipebuild::Record('y', Bytes(c.second - 4, 0x22));
    ASSERT_EQ(stage.WriteRecord(a.data()), eOK);
    ASSERT_EQ(stage.WriteRecord(b.data()), eOK);
    // Commits the last, partly filled block so that TakeBlocks can see it.
    stage.FlushOutput();
    const std::vector<Bytes> blocks = pipefeed::TakeBlocks(output);
    EXPECT_EQ(Lengths(blocks), c.lengths);
    EXPECT_EQ(pipefeed::Join(blocks), pipebuild::Concat({a, b}));
  }
}

TEST(FilterFramingTest, RecordsCrossingInputBlocksAreReassembled) {
  struct SCase {
    const char* name;
    std::vector<size_t> cuts;
  };
  const SCase cases[] = {
      {"'d' head ends at the block end", {24}}, {"'d' head split 6 + 8", {16}}, {"'d' samples split", {30}},
      {"command split after its head", {4}},    {"stop record split", {40}},    {"every record split", {4, 16, 40}},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    CPipe input(64, 4);
    pipefeed::CPipeFeeder feeder(input);
    // Each cut starts a new input block at that offset of kStream. With {16}, the first block
    // holds the command and 6 bytes of the 'd' head, and the second holds the other 8 head bytes,
    // the samples and the stop record.
    feeder.Queue(kStream, c.cuts);
    feeder.CommitAll();
    CRecordingStage stage;
    stage.SetInputPipe(&input);
    // One call drains every committed block, so all three records arrive and the input pipe is
    // left empty.
    EXPECT_EQ(stage.Process(), eEmptyPipe);
    EXPECT_EQ(Records(stage.accepted), (std::vector<Bytes>{kCommand, kData, kStop}));
    EXPECT_EQ(input.GetUsedCount(), 0);
  }
}

TEST(FilterFramingTest, SamplesOfAReassembledRecordPassStraightThrough) {
  for (size_t cut : {16u, 24u, 30u}) {
    SCOPED_TRACE(cut);
    // The 32-byte input blocks force the split. The output is checked byte for byte against
    // kStream, with every head placed as a writer would place it.
    CPipe input(32, 4), output(40, 4);
    pipefeed::CPipeFeeder feeder(input);
    feeder.Queue(kStream, {cut});
    feeder.CommitAll();
    CRecordingStage stage;
    stage.SetInputPipe(&input);
    stage.SetOutputPipe(&output);
    EXPECT_EQ(stage.Process(), eEmptyPipe);
    const std::vector<Bytes> blocks = pipefeed::TakeBlocks(output);
    EXPECT_EQ(pipefeed::Join(blocks), kStream);
    EXPECT_TRUE(pipefeed::FramedLikeWriters(blocks));
  }
}

TEST(FilterFramingTest, RecordCrossingIntoAnUncommittedBlockIsProcessedOnce) {
  for (size_t cut : {4u, 16u, 24u, 30u}) {
    SCOPED_TRACE(cut);
    CPipe input(64, 4), output(64, 4);
    pipefeed::CPipeFeeder feeder(input);
    feeder.Queue(kStream, {cut});
    CRecordingStage stage;
    stage.SetInputPipe(&input);
    stage.SetOutputPipe(&output);
    // Only the first block is committed, so the record cut at its end cannot be finished yet. The
    // two Process calls must neither offer its first part nor drop it.
    feeder.Commit(1);
    EXPECT_EQ(stage.Process(), eEmptyPipe);
    EXPECT_EQ(stage.Process(), eEmptyPipe);
    // Committing the second block lets the split record complete. A final count of 3 shows that no
    // record was offered twice.
    feeder.Commit(1);
    EXPECT_EQ(stage.Process(), eEmptyPipe);
    EXPECT_EQ(stage.accepted.size(), 3u);
    EXPECT_EQ(pipefeed::Join(pipefeed::TakeBlocks(output)), kStream);
  }
}

TEST(FilterFramingTest, RefusedRecordsAreOfferedAgainAndPassedOnce) {
  // Refusals of a whole record (third of its block) and of reassembled
  // records: 'd' split in its head, in its samples, and a command.
  struct SCase {
    const char* name;
    std::vector<size_t> cuts;
    int refusedOffer;
  };
  // In this stream the commands start at 0 and 10, and 'd' starts at 20 with its head ending at
  // 34. The cuts fall at the edges of these records or inside them.
  const Bytes stream = pipebuild::Concat({kCommand, kCommand, kData, kStop});
  const SCase cases[] = {
      {"third record of a block", {}, 2},          {"'d' head split", {26}, 2}, {"'d' samples split", {40}, 2},
      {"'d' head ends at the block end", {34}, 2}, {"command split", {14}, 1},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    CPipe input(64, 4), output(64, 4);
    pipefeed::CPipeFeeder feeder(input);
    feeder.Queue(stream, c.cuts);
    feeder.CommitAll();
    CRecordingStage stage;
    stage.SetInputPipe(&input);
    stage.SetOutputPipe(&output);
    // refuse lists offer indexes that the stage turns down. The first Process therefore stops with
    // the pipe-full code after accepting every offer before that index.
    stage.refuse = {c.refusedOffer};
    EXPECT_EQ(stage.Process(), eNoEnoughSpaceInPipe);
    EXPECT_EQ(stage.accepted.size(), static_cast<size_t>(c.refusedOffer));
    EXPECT_EQ(stage.Process(), eEmptyPipe);
    EXPECT_EQ(stage.accepted.size(), 4u);
    ASSERT_EQ(stage.refused.size(), 1u);
    // The offer made after the refusal carries the same bytes as the refused one, and the output
    // carries that record only once.
    EXPECT_EQ(stage.refused[0].record, stage.accepted[c.refusedOffer].record);
    EXPECT_EQ(pipefeed::Join(pipefeed::TakeBlocks(output)), stream);
  }
}

TEST(FilterFramingTest, FullOutputPipeCommitsNothingOfARefusedRecord) {
  CPipe output(32, 2);
  CPassThroughStage stage;
  stage.SetOutputPipe(&output);
  const Bytes r = pipebuild::Record('x', Bytes(16, 0x5A));  // 20 bytes
  ASSERT_EQ(stage.WriteRecord(r.data()), eOK);              // block 0: 20
  ASSERT_EQ(stage.WriteRecord(r.data()), eOK);              // 12 + 8: block 0 committed
  ASSERT_EQ(stage.WriteRecord(r.data()), eOK);              // block 1: 28
  // Block 1 has 4 bytes left, so the head would fit. The rest would need a third block while both
  // blocks are taken, so the whole record is refused.
  EXPECT_EQ(stage.WriteRecord(r.data()), eNoEnoughSpaceInPipe);
  const int16_t samples[8] = {};
  EXPECT_EQ(stage.WriteRecordWithData(kData.data(), samples, 5), eNoEnoughSpaceInPipe);
  // Only block 0 is committed; block 1 keeps its 28 bytes and nothing of the refused records.
  EXPECT_EQ(output.GetUsedCount(), 1);
  EXPECT_EQ(pipefeed::TakeBlocks(output).size(), 1u);
  // With block 0 taken, this write puts 4 bytes at the end of block 1 and 16 bytes into a new
  // block.
  ASSERT_EQ(stage.WriteRecord(r.data()), eOK);  // room again
  stage.FlushOutput();
  // Block 0 held the first record and 12 bytes of the second, so what remains starts with that
  // record's last 8 bytes.
  EXPECT_EQ(pipefeed::Join(pipefeed::TakeBlocks(output)), pipebuild::Concat({Bytes(r.begin() + 12, r.end()), r, r}));
}

TEST(FilterFramingTest, ProcessResumesAfterAFullOutputPipe) {
  Bytes stream;
  // Record i is a 'd' record of i samples, so the records run from 14 to 36 bytes long.
  for (int i = 0; i < 12; ++i) pipebuild::Append(stream, pipebuild::Data(10001, std::vector<int16_t>(i, i), i));
  CPipe input(48, 16), output(40, 2);
  pipefeed::CPipeFeeder feeder(input);
  feeder.Queue(stream, pipefeed::WriterCuts(stream, 48));
  feeder.CommitAll();
  CPassThroughStage stage;
  stage.SetInputPipe(&input);
  stage.SetOutputPipe(&output);
  std::vector<Bytes> blocks;
  int calls = 0;
  int rc = eOK;
  // Each pipe-full stop is answered by taking one output block. The cap of 100 calls turns a
  // stalled loop into a test failure instead of a hang.
  while ((rc = stage.Process()) == eNoEnoughSpaceInPipe && ++calls < 100) {
    for (Bytes& b : pipefeed::TakeBlocks(output, 1)) blocks.push_back(b);
  }
  EXPECT_EQ(rc, eEmptyPipe);
  EXPECT_GT(calls, 0);
  for (Bytes& b : pipefeed::TakeBlocks(output)) blocks.push_back(b);
  EXPECT_EQ(pipefeed::Join(blocks), stream);
  EXPECT_TRUE(pipefeed::FramedLikeWriters(blocks));
}

TEST(FilterFramingTest, MalformedStreamsStopWithAnError) {
  struct SCase {
    const char* name;
    Bytes stream;
    std::vector<size_t> cuts;
    int code;
  };
  const SCase cases[] = {
      {"size 0", {0, 0, 'M', 0, 0, 0}, {}, eInvalidFormat},
      {"size 2", {2, 0, 'M', 0}, {}, eInvalidFormat},
      {"odd size", {5, 0, 'M', 0, 0, 0}, {}, eInvalidFormat},
      {"'d' shorter than its header", pipebuild::Record('d', {0, 0, 0, 0}), {}, eInvalidFormat},
      {"head split by a block end", pipebuild::Concat({kCommand, kStop}), {12}, eInvalidFormat},
      {"record longer than the next block holds", pipebuild::Concat({kCommand, kData}), {20, 28}, eInvalidFormat},
      {"reassembled record over 1000 bytes", pipebuild::Record('x', Bytes(1100, 1)), {600}, eNoEnoughSpaceInBuffer},
  };
  // The cases cover these rules: sizes of 0 and 2 and odd sizes are invalid, and a 'd' record
  // needs its 14-byte head. A head may not straddle a block end, and a split record must end in
  // the next block. A rebuilt record over 1000 bytes overflows the reassembly buffer.
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    CPipe input(1024, 4);
    pipefeed::CPipeFeeder feeder(input);
    feeder.Queue(c.stream, c.cuts);
    feeder.CommitAll();
    CRecordingStage stage;
    stage.SetInputPipe(&input);
    EXPECT_EQ(stage.Process(), c.code);
    EXPECT_EQ(stage.Process(), c.code);  // stays put, no loop
    EXPECT_EQ(stage.GetError(), c.code);
  }
}

TEST(FilterFramingTest, WritersRefuseRecordsLargerThanABlockAndBadSizes) {
  CPipe output(32, 4);
  CPassThroughStage stage;
  stage.SetOutputPipe(&output);
  const Bytes big = pipebuild::Record('x', Bytes(30, 0));
  // The record is 34 bytes, more than a whole 32-byte block.
  EXPECT_EQ(stage.WriteRecord(big.data()), eNoEnoughSpaceInBuffer);
  const Bytes odd = {5, 0, 'x', 0, 0, 0};
  CPassThroughStage other;
  other.SetOutputPipe(&output);
  EXPECT_EQ(other.WriteRecord(odd.data()), eInvalidFormat);
  // Neither refusal commits a block or takes one.
  EXPECT_EQ(output.GetUsedCount(), 0);
  EXPECT_EQ(output.GetFreeCount(), 4);
}

TEST(FilterFramingTest, OneRecordFormTakesOneRecordPerCall) {
  CPipe input(32, 4);
  pipefeed::CPipeFeeder feeder(input);
  feeder.Queue(kStream, {16});  // 'd' head split 6 + 8
  feeder.CommitAll();
  CRecordingStage stage;
  // With draining off, each Process call offers at most one record.
  stage.SetDrainInput(false);
  stage.SetInputPipe(&input);
  EXPECT_EQ(stage.Process(), eOK);
  EXPECT_EQ(stage.accepted.size(), 1u);
  EXPECT_EQ(stage.Process(), eOK);
  EXPECT_EQ(stage.accepted.size(), 2u);
  EXPECT_EQ(stage.Process(), eOK);
  EXPECT_EQ(stage.accepted.size(), 3u);
  EXPECT_EQ(stage.Process(), eOK);  // the block end: the block is released
  EXPECT_EQ(input.GetUsedCount(), 0);
  EXPECT_EQ(stage.Process(), eEmptyPipe);
  EXPECT_EQ(Records(stage.accepted), (std::vector<Bytes>{kCommand, kData, kStop}));
}

TEST(FilterBindingTest, PipesAreBoundOnce) {
  CPipe a(16, 2), b(16, 2);
  CPassThroughStage stage;
  stage.SetError(eEndOfFile);
  EXPECT_EQ(stage.Process(), eNullPointer);  // the code itself, though an earlier one is kept
  EXPECT_EQ(stage.GetError(), eEndOfFile);
  EXPECT_EQ(stage.WriteRecord(kStop.data()), eNullPointer);
  EXPECT_EQ(stage.FlushOutput(), eNullPointer);
  EXPECT_EQ(stage.SetOutputPipe(nullptr), eNullPointer);
  EXPECT_EQ(stage.SetOutputPipe(&a), eOK);
  EXPECT_EQ(stage.GetError(), eOK);  // binding clears the status
  EXPECT_EQ(stage.SetOutputPipe(&b), eUnSupportedMultiPipes);
  EXPECT_EQ(stage.SetInputPipe(&b), eOK);
  EXPECT_EQ(stage.SetInputPipe(&a), eUnSupportedMultiPipes);
  ASSERT_EQ(stage.WriteRecord(kStop.data()), eOK);
  stage.FlushOutput();
  EXPECT_EQ(a.GetUsedCount(), 1);  // the first output pipe stays
  EXPECT_EQ(b.GetUsedCount(), 0);
  EXPECT_EQ(stage.GetProgress(), -1.0);
}

}  // namespace
