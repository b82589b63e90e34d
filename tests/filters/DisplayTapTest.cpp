/*
 * Tests the display tap, which passes a record stream through unchanged and shows records to an
 * optional listener. The listener gets 'L' and whole 'd' records through OnDisplayRecord and the
 * statistics text through OnStatistics. The tests check what reaches the output and what reaches
 * the listener. They cover command records, data the listener keeps, records split across blocks,
 * a full output pipe and bad Init parameters.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/StatusCodes.h"
#include "filters/FilterDisplay.h"
#include "tests/filters/support/StageRun.h"

namespace {

using pipebuild::Bytes;

class CRecordingListener : public CFilterDisplayListener {
 public:
  void OnStatistics(const char* text) override { texts.emplace_back(text); }
  int OnDisplayRecord(const uint8_t* record) override {
    // Takes the record length from its first two bytes, low byte first.
    records.emplace_back(record, record + (record[0] | record[1] << 8));
    // A nonzero return for a data record keeps the tap from writing that record onward.
    return record[2] == 'd' ? dropData : 0;
  }
  int dropData = 0;
  std::vector<std::string> texts;
  std::vector<Bytes> records;
};

pipebuild::SHead Head(uint16_t number, uint16_t kind) {
  pipebuild::SHead h;
  h.number = number;
  // Flags combine 0x20 with the channel kind.
  h.flags = static_cast<uint16_t>(0x20 | kind);
  return h;
}

struct SKinds {
  std::vector<Bytes> passing, dropped;
};

// One record of every kind, and which of them a tap passes.
SKinds EveryKind() {
  SKinds k;
  k.passing = {pipebuild::WorkspaceHeader(6),
               pipebuild::StartOfSaving(1.5, "recPost"),
               pipebuild::Continuous(Head(1, 1), 10),
               pipebuild::Level(Head(2, 2), 4, 1, 1, 0.1f, 0.2f, 100),
               pipebuild::Record('W', Bytes(94, 0)),
               pipebuild::Record('E', Bytes(76, 0)),
               pipebuild::Digital(Head(3, 5)),
               pipebuild::Port(Head(4, 6)),
               pipebuild::Data(1, {1, 2, 3}, 10),
               pipebuild::Data(2, {4, 5, 6, 7}, 20, 1),
               pipebuild::DisplayText("Channel=S1&Potential Spike=3&Potential Unsorted Spikes=3"),
               pipebuild::Record('T', Bytes(24, 0)),
               pipebuild::StopOfSaving(2.5)};
  // Two command records that the tap is expected to remove from the stream.
  k.dropped = {pipebuild::Command('S', 1, {0, 0}), pipebuild::Command('M', 7, {0, 0})};
  return k;
}

SStageRun Tap(const Bytes& stream, CFilterDisplayListener* listener, size_t blockSize = 4096,
              std::vector<size_t> cuts = {}) {
  CFilterDisplay tap;
  CFilterDisplayParams params;
  params.SetListener(listener);
  EXPECT_EQ(tap.Init(&params), eOK);
  return RunStage(tap, stream, blockSize, cuts);
}

}  // namespace

TEST(DisplayTap, PassesTheStreamUnchangedAndShowsSpikeChannelsDataAndStatistics) {
  const SKinds kinds = EveryKind();
  Bytes stream;
  for (size_t i = 0; i < kinds.passing.size(); ++i) {
    pipebuild::Append(stream, kinds.passing[i]);
    // Puts a command record after each of the first two passing records.
    if (i < kinds.dropped.size()) pipebuild::Append(stream, kinds.dropped[i]);
  }
  CRecordingListener listener;
  EXPECT_EQ(Tap(stream, &listener).records, kinds.passing);
  // 'L' and both 'd' records, in stream order, whole.
  EXPECT_EQ(listener.records, (std::vector<Bytes>{kinds.passing[3], kinds.passing[8], kinds.passing[9]}));
  EXPECT_EQ(listener.texts, std::vector<std::string>{"Channel=S1&Potential Spike=3&Potential Unsorted Spikes=3"});

  // Without a listener the same records pass.
  EXPECT_EQ(Tap(stream, nullptr).records, kinds.passing);
}

TEST(DisplayTap, DataTheListenerKeepsGoesNoFurther) {
  const SKinds kinds = EveryKind();
  Bytes stream;
  std::vector<Bytes> expected;
  for (const Bytes& r : kinds.passing) {
    pipebuild::Append(stream, r);
    if (r[2] != 'd') expected.push_back(r);
  }
  CRecordingListener listener;
  listener.dropData = 1;
  const SStageRun run = Tap(stream, &listener);
  EXPECT_EQ(run.result, eEmptyPipe);
  EXPECT_EQ(run.records, expected);
  // The level record and both data records each reach the listener once, even though the data
  // records are withheld from the output.
  EXPECT_EQ(listener.records.size(), 3u);  // each shown once
}

TEST(DisplayTap, SplitDataRecordReachesTheSinkButNotTheListener) {
  const Bytes first = pipebuild::Data(1, {1}, 0);
  const Bytes split = pipebuild::Data(1, std::vector<int16_t>(200, 3), 1);
  const Bytes stream = pipebuild::Concat({first, split});
  CRecordingListener listener;
  // The cut at 200 with 256-byte blocks splits the second record across blocks, and the listener
  // sees only the unsplit one.
  const SStageRun run = Tap(stream, &listener, 256, {200});
  EXPECT_EQ(run.records, (std::vector<Bytes>{first, split}));
  EXPECT_EQ(listener.records, std::vector<Bytes>{first});
}

TEST(DisplayTap, RecordRefusedByAFullOutputIsShownOnce) {
  // Two 64-byte output blocks hold two of the 54-byte records: the third is
  // refused until a block is taken away, and then written.
  std::vector<Bytes> records;
  // Twenty samples make each record 54 bytes, 40 of them samples.
  for (int16_t k = 0; k < 3; ++k) records.push_back(pipebuild::Data(1, std::vector<int16_t>(20, k), 20u * k));
  const Bytes stream = pipebuild::Concat({records[0], records[1], records[2]});
  CPipe input(4096, 4);
  CPipe output(64, 2);
  pipefeed::CPipeFeeder feeder(input);
  feeder.Queue(stream, {});
  feeder.CommitAll();
  CRecordingListener listener;
  CFilterDisplay tap;
  CFilterDisplayParams params;
  params.SetListener(&listener);
  ASSERT_EQ(tap.Init(&params), eOK);
  tap.SetInputPipe(&input);
  tap.SetOutputPipe(&output);
  // Both calls are refused while the two output blocks are full; taking the blocks lets the third
  // call finish.
  EXPECT_EQ(tap.Process(), eNoEnoughSpaceInPipe);
  EXPECT_EQ(tap.Process(), eNoEnoughSpaceInPipe);
  std::vector<Bytes> blocks = pipefeed::TakeBlocks(output);
  EXPECT_EQ(tap.Process(), eEmptyPipe);
  for (Bytes& b : pipefeed::TakeBlocks(output)) blocks.push_back(b);
  EXPECT_EQ(pipebuild::SplitRecords(pipefeed::Join(blocks)), records);
  // A record that is retried after a refusal is still shown to the listener only once.
  EXPECT_EQ(listener.records, records);
}

TEST(DisplayTap, InitChecksItsParameters) {
  CFilterDisplay tap;
  EXPECT_EQ(tap.Init(nullptr), eNullPointer);
  // GetError reports the same status that Init returned.
  EXPECT_EQ(tap.GetError(), eNullPointer);
  struct COther : AParams {
    // A parameter object of another stage's type, which Init refuses as eInvalidType.
    COther() : AParams(eParamsSorter) {}
  } other;
  EXPECT_EQ(tap.Init(&other), eInvalidType);
  EXPECT_EQ(tap.GetError(), eInvalidType);
}
