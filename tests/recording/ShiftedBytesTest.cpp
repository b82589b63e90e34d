// Bytes put into or taken out of a board block cost that block alone: the
// walk every reader of map files takes finds every record after it, at any
// byte, of any kind, in a recording of one board, one with a long pause
// between two runs of blocks, and one of two boards; and no item of the
// block hit is kept with the bytes the shift moved.

#include <gtest/gtest.h>

#include <functional>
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

struct SShiftRecording {
  std::string name;
  CMapFileBuilder file;
  std::vector<int64_t> blocks;        // offsets of the board blocks
  std::map<TKept, int> blockOf;       // what each board block holds
  std::vector<int> hits;              // the blocks hit
  int step = 1;                       // bytes between the places hit in a block
};

int64_t LengthAt(const CMapFileBuilder& file, int64_t offset) {
  return file.Bytes()[size_t(offset)] | file.Bytes()[size_t(offset) + 1] << 8;
}

// Blocks of one board's continuous channel (stamps), a digital item in every
// other one (its event at 1 kHz), with port records and stream events
// between them; board 2's codes are its own.
void AddBlocks(SShiftRecording& r, int board, const std::vector<uint32_t>& stamps, int first = 0) {
  const int16_t continuous = int16_t(board * 10000 + 1), digital = int16_t(board * 10000 + 1001);
  for (size_t k = 0; k < stamps.size(); ++k) {
    const int i = first + int(k);
    const uint32_t stamp = stamps[k], event = stamp / 20 + 1;
    CBoardItems items = CBoardItems().Analog(continuous, Samples(stamp), stamp);
    if (i % 2 == 1) items.Digital(digital, event, int16_t(i % 4 == 1));
    r.blocks.push_back(r.file.BoardData(int16_t(board), items));
    r.blockOf[{'7', continuous, stamp}] = int(r.blocks.size()) - 1;
    if (i % 2 == 1) r.blockOf[{'7', digital, event}] = int(r.blocks.size()) - 1;
    if (board == 1 && i % 3 == 2)
      r.file.ChannelData(12000, {uint16_t(i), uint16_t(event), uint16_t(event >> 16)});
    if (board == 1 && i % 4 == 3) r.file.StreamEvent(stamp, CMapFileBuilder::TextMessageRecord(1, stamp, "note"));
  }
}

// The definitions of the walk table's first recording, then blocks of the
// continuous channel (and of the digital channel in every other one), with
// port records and stream events between them.
SShiftRecording OneBoard(const std::string& folder) {
  const SWalkRecording defining = WalkRecordings().front();
  CMapRecordWalk walk;
  const std::string path = SaveWalkRecording(defining, folder, "defining");
  EXPECT_TRUE(walk.Open(path, ShowOnShell) && walk.ReadDefinitions());
  const std::vector<uint8_t>& bytes = defining.file.Bytes();
  SShiftRecording r;
  r.name = "one board";
  r.file.Raw(std::vector<uint8_t>(bytes.begin(), bytes.begin() + walk.Position()));
  std::vector<uint32_t> stamps;
  for (uint32_t i = 0; i < 12; ++i) stamps.push_back(1000 + 10 * i);
  AddBlocks(r, 1, stamps);
  r.file.EndMark();
  // Blocks followed by a block, a port record, a stream event; the first
  // and the last.
  r.hits = {0, 1, 2, 3, 6, 11};
  r.step = 3;
  return r;
}

// Boards 1 and 2 (continuous channels n0001 at 20 kHz, digital channels
// n1001 and port n2000 at 1 kHz), header times from first to last.
void Define(CMapFileBuilder& b, int boards, uint32_t first, uint32_t last) {
  b.Header({.appVersion = 60, .startTime = first / 20000.0, .endTime = (last + 9) / 20000.0, .mapFormat = 3});
  b.System({.boards = uint16_t(boards), .groups = 1});
  for (int n = 1; n <= boards; ++n) {
    b.Board({.channelRecords = 2, .analogIn = 1, .digitalIn = 16, .portRecords = 1});
    SChannelFields continuous = Continuous(uint16_t(n * 10000 + 1), "C" + std::to_string(n), kItemSamples + 2);
    continuous.rateKHz = kRateKHz;
    b.Channel(continuous);
    b.Channel(Digital(uint16_t(n * 10000 + 1001), "D" + std::to_string(n), 1.0f));
    b.Port({.layout = 2, .boardNumber = n, .id = n * 10000 + 2000, .rateKHz = 1.0f, .name = "P"});
  }
  b.Group({.subGroupRecords = 1});
  b.SubGroup({.members = {10001}});
}

// Six blocks, a pause of 724 s, six blocks; every byte of the blocks about
// the pause, those with a digital item among them.
SShiftRecording LongPause() {
  SShiftRecording r;
  r.name = "a long pause";
  const uint32_t after = 1000 + 724 * 20000;
  Define(r.file, 1, 1000, after + 50);
  AddBlocks(r, 1, {1000, 1010, 1020, 1030, 1040, 1050});
  AddBlocks(r, 1, {after, after + 10, after + 20, after + 30, after + 40, after + 50}, 6);
  r.file.EndMark();
  r.hits = {5, 6, 7};
  return r;
}

// Blocks of boards 1 and 2 in turn; every byte of board 2's blocks with a
// digital item, and of the board 1 block between them.
SShiftRecording TwoBoards() {
  SShiftRecording r;
  r.name = "two boards";
  Define(r.file, 2, 1000, 1050);
  for (uint32_t i = 0; i < 6; ++i) {
    AddBlocks(r, 1, {1000 + 10 * i}, int(i));
    AddBlocks(r, 2, {1000 + 10 * i}, int(i));
  }
  r.file.EndMark();
  r.hits = {3, 4, 7};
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
        if (item.kind != maprec::EBoardItemKind::eChannel) return;
        const bool analog = item.code % 10000 < 1000;
        kept.insert({'7', item.code, analog ? maprec::AnalogItemTimeStamp(item.words) : item.words.U32(0)});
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

std::string Describe(const TKept& item) {
  return std::string(1, std::get<0>(item)) + " " + std::to_string(std::get<1>(item)) + " at " +
         std::to_string(std::get<2>(item));
}

}  // namespace

TEST(ShiftedBytes, OneToSevenBytesInOrOutOfABlockCostAtMostThatBlock) {
  CTempDir dir;
  for (const SShiftRecording& clean : {OneBoard(dir.Path()), LongPause(), TwoBoards()}) {
    SCOPED_TRACE(clean.name);
    const std::string cleanPath = dir.File("clean.map");
    clean.file.Save(cleanPath);
    const std::multiset<TKept> all = WalkKeeps(cleanPath);
    size_t records = clean.blockOf.size();
    for (const TKept& item : all) records += std::get<0>(item) != '7';
    ASSERT_EQ(all.size(), records);

    const std::string path = dir.File("shifted.map");
    for (const int hit : clean.hits) {
      const int64_t start = clean.blocks[size_t(hit)];
      const int64_t length = LengthAt(clean.file, start);
      for (int64_t at = 1; at < length; at += clean.step) {
        for (size_t count = 1; count <= 7; ++count) {
          for (const bool insert : {true, false}) {
            if (!insert && at + int64_t(count) > length) continue;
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
            // Nothing the clean recording does not hold (no item with moved
            // bytes), and nothing lost but items of the block hit.
            for (const TKept& item : kept) EXPECT_EQ(all.count(item), 1u) << "kept " << Describe(item);
            for (const TKept& item : all) {
              if (kept.count(item)) continue;
              const auto block = clean.blockOf.find(item);
              EXPECT_TRUE(block != clean.blockOf.end() && block->second == hit) << "lost " << Describe(item);
            }
          }
        }
      }
    }
  }
}
