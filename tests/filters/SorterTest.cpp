/*
 * Tests the sorter stage, which drops definition records, data records or both for the channels
 * listed as blocked and passes everything else. Sort initializes a sorter from the given
 * parameters and hands it to RunStage with an input block size and optional cut offsets. It
 * returns the records that came out and the result code. The tests check each record kind alone
 * and all of them in one stream, a blocked record split across input blocks, and that Init keeps
 * its own copy of the parameters until Close.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/StatusCodes.h"
#include "filters/FilterSorter.h"
#include "tests/filters/support/StageRun.h"

namespace {

using pipebuild::Bytes;

pipebuild::SHead Head(uint16_t number, uint16_t kind) {
  pipebuild::SHead h;
  h.number = number;
  h.flags = static_cast<uint16_t>(0x20 | kind);
  return h;
}

// Cuts are byte offsets at which the input stream is split into pipe blocks; none means the
// default cutting.
SStageRun Sort(const Bytes& stream, const CFilterSorterParams& params, size_t blockSize = 4096,
               std::vector<size_t> cuts = {}) {
  CFilterSorter sorter;
  // Init takes a non-const pointer.
  EXPECT_EQ(sorter.Init(const_cast<CFilterSorterParams*>(&params)), eOK);
  return RunStage(sorter, stream, blockSize, cuts);
}

}  // namespace

TEST(Sorter, DropsWhatEachChannelIsBlockedFor) {
  // Channel 1 blocked for definitions only, 2 for data only, 3 for both,
  // 40000 for data (the number is read unsigned), 4 not blocked.
  CFilterSorterParams params;
  params.SetBlocked(1, 1, 0);
  params.SetBlocked(2, 0, 1);
  params.SetBlocked(3, 1, 1);
  params.SetBlocked(40000, 0, 1);
  // The cases show that blocking a channel's definitions covers its C and L records, while its D
  // and P definitions still pass. The S record is dropped even though no channel blocks it.
  struct SCase {
    const char* what;
    Bytes record;
    bool passes;
  } cases[] = {
      {"C of 1", pipebuild::Continuous(Head(1, 1), 10), false},
      {"d of 1", pipebuild::Data(1, {1, 2}), true},
      {"C of 2", pipebuild::Continuous(Head(2, 1), 10), true},
      {"d of 2", pipebuild::Data(2, {1, 2}), false},
      {"L of 3", pipebuild::Level(Head(3, 2), 10, 0, 0, 0, 0, 0), false},
      {"d of 3", pipebuild::Data(3, {1}), false},
      {"d of 40000", pipebuild::Data(40000, {5}), false},
      {"D of 3", pipebuild::Digital(Head(3, 5)), true},
      {"P of 3", pipebuild::Port(Head(3, 6)), true},
      {"C of 4", pipebuild::Continuous(Head(4, 1), 10), true},
      {"d of 4", pipebuild::Data(4, {7}), true},
      {"h", pipebuild::WorkspaceHeader(3), true},
      {"M 3", pipebuild::StartOfSaving(0, "xPost"), true},
      {"M 7", pipebuild::Command('M', 7, {0, 0}), true},
      {"S", pipebuild::Command('S', 1, {0, 0}), false},
      {"T", pipebuild::Record('T', Bytes(24, 0)), true},
  };
  Bytes stream;
  std::vector<Bytes> expected;
  for (const SCase& c : cases) {
    // Each record must pass or be dropped on its own, and the stream of all records must yield
    // exactly the passing ones in their original order.
    const SStageRun alone = Sort(c.record, params);
    EXPECT_EQ(alone.records.size(), c.passes ? 1u : 0u) << c.what;
    pipebuild::Append(stream, c.record);
    if (c.passes) expected.push_back(c.record);
  }
  EXPECT_EQ(Sort(stream, params).records, expected);
}

TEST(Sorter, BlockedRecordSplitAcrossBlocksLeavesTheNextRecordIntact) {
  CFilterSorterParams params;
  params.SetBlocked(2, 0, 1);
  std::vector<int16_t> many(300, 9);
  const Bytes blocked = pipebuild::Data(2, many, 100);
  const Bytes kept = pipebuild::Data(4, {1, 2, 3}, 200);
  // The blocked 300-sample record lies between two kept records of channel 4.
  const Bytes stream = pipebuild::Concat({pipebuild::Data(4, {0}, 1), blocked, kept});
  // The blocked record starts in the first block and ends in the second.
  const SStageRun run = Sort(stream, params, 512, {400});
  EXPECT_EQ(run.result, eEmptyPipe);
  EXPECT_EQ(run.records, (std::vector<Bytes>{pipebuild::Data(4, {0}, 1), kept}));
}

TEST(Sorter, InitChecksItsParametersAndCopiesThem) {
  CFilterSorter sorter;
  EXPECT_EQ(sorter.Init(nullptr), eNullPointer);
  CFilterSorterParams params;
  params.SetBlocked(7, 1, 0);
  // A second SetBlocked for the same channel replaces its pair; it does not combine the two.
  params.SetBlocked(7, 0, 1);  // replaces the pair
  ASSERT_EQ(sorter.Init(&params), eOK);
  // Clearing the original after Init leaves the sorter's settings unchanged, so Init kept its own
  // copy.
  params.RemoveAllBlocked();
  EXPECT_EQ(sorter.GetParams().GetBlockDefinition(7), 0);
  EXPECT_EQ(sorter.GetParams().GetBlockData(7), 1);
  EXPECT_EQ(sorter.GetParams().GetBlockData(8), 0);
  struct COther : AParams {
    COther() : AParams(eParamsDisplay) {}
  } other;
  EXPECT_EQ(sorter.Init(&other), eInvalidType);
  EXPECT_EQ(sorter.GetError(), eOK);  // the sorter stores no error
  sorter.Close();
  // Close drops the copied settings, so channel 7 reads as unblocked.
  EXPECT_EQ(sorter.GetParams().GetBlockData(7), 0);
}
