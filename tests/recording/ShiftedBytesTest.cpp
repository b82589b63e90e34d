// Bytes put into or taken out of a board block cost that block alone: the
// walk every reader of map files takes finds every record after it, at any
// byte, of any kind.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "platform/ShellServices.h"
#include "recording/MapRecordWalk.h"
#include "tests/support/TempDir.h"
#include "tests/support/WalkRecordings.h"

using namespace walkfiles;
using namespace mapbuild;

namespace {

// What a walk keeps: a record kind ('7' items, '5' records, 'E' events),
// the code and the time stamp.
using TKept = std::tuple<char, int, uint32_t>;

constexpr int kBlocks = 12;

struct SShiftRecording {
  CMapFileBuilder file;
  std::vector<int64_t> blocks;          // offsets of the board blocks
  std::map<TKept, int> blockOf;         // what each board block holds
  std::vector<int64_t> blockLengths;
};

// The definitions of the walk table's first recording, then blocks of the
// continuous channel (and of the digital channel in every other one), with
// port records and stream events between them.
SShiftRecording MakeRecording(const std::string& folder) {
  const SWalkRecording defining = WalkRecordings().front();
  CMapRecordWalk walk;
  const std::string path = SaveWalkRecording(defining, folder, "defining");
  EXPECT_TRUE(walk.Open(path, ShowOnShell) && walk.ReadDefinitions());
  const std::vector<uint8_t>& bytes = defining.file.Bytes();
  SShiftRecording r;
  r.file.Raw(std::vector<uint8_t>(bytes.begin(), bytes.begin() + walk.Position()));
  for (int i = 0; i < kBlocks; ++i) {
    const uint32_t stamp = 1000 + 10 * uint32_t(i), event = 50 + uint32_t(i);
    CBoardItems items = CBoardItems().Analog(kContinuous, Samples(stamp), stamp);
    if (i % 2 == 1) items.Digital(kDigital, event, int16_t(i % 4 == 1));
    r.blocks.push_back(r.file.BoardData(1, items));
    r.blockOf[{'7', kContinuous, stamp}] = i;
    if (i % 2 == 1) r.blockOf[{'7', kDigital, event}] = i;
    if (i % 3 == 2) r.file.ChannelData(12000, {uint16_t(i), uint16_t(event), 0});
    if (i % 4 == 3) r.file.StreamEvent(stamp, CMapFileBuilder::TextMessageRecord(1, stamp, "note"));
  }
  r.file.EndMark();
  for (size_t i = 0; i < r.blocks.size(); ++i)
    r.blockLengths.push_back(r.file.Bytes()[size_t(r.blocks[i])] | r.file.Bytes()[size_t(r.blocks[i]) + 1] << 8);
  return r;
}

std::multiset<TKept> WalkKeeps(const std::string& path) {
  std::multiset<TKept> kept;
  CMapRecordWalk walk;
  if (!walk.Open(path, ShowOnShell) || !walk.ReadDefinitions()) {
    ADD_FAILURE() << "cannot read " << path;
    return kept;
  }
  SRecordView record;
  while (walk.NextData(record)) {
    if (record.Type() == '7') {
      walk.ForEachBoardItem(record, [&](const maprec::SBoardItem& item) {
        if (item.code == kContinuous) kept.insert({'7', item.code, maprec::AnalogItemTimeStamp(item.words)});
        if (item.code == kDigital) kept.insert({'7', item.code, item.words.U32(0)});
      });
    } else if (record.Type() == '5') {
      maprec::SBoardItem item;
      if (walk.ChannelRecordItem(record, item)) kept.insert({'5', item.code, item.words.U32(1)});
    } else if (record.Type() == 'E') {
      kept.insert({'E', 0, record.U32(4)});
    }
  }
  return kept;
}

}  // namespace

TEST(ShiftedBytes, OneToSevenBytesInOrOutOfABlockCostAtMostThatBlock) {
  CTempDir dir;
  const SShiftRecording clean = MakeRecording(dir.Path());
  const std::string cleanPath = dir.File("clean.map");
  clean.file.Save(cleanPath);
  const std::multiset<TKept> all = WalkKeeps(cleanPath);
  ASSERT_EQ(all.size(), size_t(kBlocks + kBlocks / 2 + kBlocks / 3 + kBlocks / 4));

  const std::string path = dir.File("shifted.map");
  // Blocks followed by a block, a port record, a stream event; the first
  // and the last.
  for (const int hit : {0, 1, 2, 3, 6, kBlocks - 1}) {
    const int64_t start = clean.blocks[size_t(hit)];
    for (int64_t at = 1; at < clean.blockLengths[size_t(hit)]; at += 3) {
      for (size_t count = 1; count <= 7; ++count) {
        for (const bool insert : {true, false}) {
          if (!insert && at + int64_t(count) > clean.blockLengths[size_t(hit)]) continue;
          CMapFileBuilder shifted = clean.file;
          if (insert) {
            std::vector<uint8_t> bytes(count);
            for (size_t k = 0; k < count; ++k) bytes[k] = uint8_t(0x3D + 53 * (k + size_t(at)));
            shifted.Insert(start + at, bytes);
          } else {
            shifted.Erase(start + at, count);
          }
          shifted.Save(path);
          SCOPED_TRACE("block " + std::to_string(hit) + ", " + std::to_string(count) + " bytes " +
                       (insert ? "inserted" : "deleted") + " at " + std::to_string(at));
          const std::multiset<TKept> kept = WalkKeeps(path);
          // Nothing the clean recording does not hold, and nothing lost but
          // items of the block hit.
          for (const TKept& item : kept) EXPECT_EQ(all.count(item), 1u) << std::get<0>(item) << std::get<1>(item);
          for (const TKept& item : all) {
            if (kept.count(item)) continue;
            const auto block = clean.blockOf.find(item);
            EXPECT_TRUE(block != clean.blockOf.end() && block->second == hit)
                << "lost " << std::get<0>(item) << " " << std::get<1>(item) << " at " << std::get<2>(item);
          }
        }
      }
    }
  }
}
