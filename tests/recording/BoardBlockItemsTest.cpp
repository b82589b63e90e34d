/*
 * Checks the walk over the items of a board-data ('7') record. Each test builds the record with
 * CMapFileBuilder from a CBoardItems list, reads it back with ReadBoardDataRecord, and steps a
 * CBoardItemWalker through the items. The walker takes channel item sizes and port codes from an
 * IBoardItemLookup. Walk collects each item's code, kind and word count. It can also shorten the
 * record's length field so that the last item runs past the end; the walker must then hold that
 * item back and report it through Overran.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "recording/BoardBlockItems.h"
#include "recording/MapRecords.h"
#include "tests/support/MapFileBuilder.h"

using namespace maprec;
using mapbuild::CBoardItems;
using mapbuild::CMapFileBuilder;

namespace {

// Lookup for the walker: items of code 10001 take 6 words and of 11001 take 3, any other code
// gives -1, and only 10005 counts as a port.
class CLookup : public IBoardItemLookup {
 public:
  std::map<int16_t, int> channels{{10001, 6}, {11001, 3}};
  std::set<int16_t> ports{10005};
  bool HasPort(int16_t code) const override { return ports.count(code) != 0; }
  int ChannelItemWords(int16_t code) const override {
    auto it = channels.find(code);
    return it == channels.end() ? -1 : it->second;
  }
};

struct SSeen {
  int16_t code;
  EBoardItemKind kind;
  uint32_t words;
};

// Builds a '7' record from the items and walks it.
std::vector<SSeen> Walk(const CBoardItems& items, int mapFormat, bool* overran = nullptr, int16_t cutWords = 0) {
  CMapFileBuilder b;
  b.BoardData(1, items);
  // Rewrites the u16 at byte 0, the length the view is built from, to the built size less two
  // bytes per cut word; with cutWords 1 a 20-byte record claims 18, so its last word lies outside
  // it.
  if (cutWords) b.PatchU16(0, static_cast<uint16_t>(b.Size() - 2 * cutWords));
  SRecordView r{b.Bytes().data(), le::GetU16(b.Bytes().data(), 0), 0};
  SMapBoardData block = ReadBoardDataRecord(r);
  CLookup lookup;
  CBoardItemWalker walker(block.items, mapFormat, lookup);
  std::vector<SSeen> seen;
  SBoardItem item;
  while (walker.Next(item)) seen.push_back({item.code, item.kind, item.words.count});
  // Read only after Next has returned false, so it tells whether the walk stopped on an item that
  // ran past the block.
  if (overran) *overran = walker.Overran();
  return seen;
}

}  // namespace

TEST(BoardBlockWalker, WordsOfEveryCode) {
  CBoardItems items;
  items.Analog(10001, {1, 2, 3, 4}, 100)  // 6 words
      .Digital(11001, 200, 1)            // 3
      .Port(12003, 0x00FF, 300)           // port by its digits below MapFormat 4
      .Code(-111, {1})
      .Restart(7)
      .Code(-5, {1, 2})
      .Code(-6, {1, 2})
      .Code(-222, {1, 2})
      .Code(-557, {1, 2})
      .Code(-558, {1, 2})
      .Code(-882, {1, 2})
      .Erase(0, 10, 20)
      .Code(-555)
      .Code(-556)
      .Code(-666);
  std::vector<SSeen> seen = Walk(items, 3);
  std::vector<std::pair<int16_t, uint32_t>> got;
  for (const SSeen& s : seen) got.emplace_back(s.code, s.words);
  // Restart comes back as code -444 with one word and Erase as -333 with five; -555, -556 and -666
  // carry no words.
  std::vector<std::pair<int16_t, uint32_t>> expected = {
      {10001, 6}, {11001, 3}, {12003, 3}, {-111, 1}, {-444, 1}, {-5, 2},   {-6, 2},   {-222, 2},
      {-557, 2},  {-558, 2},  {-882, 2},  {-333, 5}, {-555, 0}, {-556, 0}, {-666, 0},
  };
  EXPECT_EQ(got, expected);
  EXPECT_EQ(seen[2].kind, EBoardItemKind::ePort);
  EXPECT_EQ(seen[11].kind, EBoardItemKind::eErase);
}

TEST(BoardBlockWalker, ItemContents) {
  CMapFileBuilder b;
  // Signed values survive the round trip: a sample of -1, an erase end of -7, a digital value of
  // -3, and a port value with its top bit set.
  b.BoardData(1, CBoardItems().Analog(10001, {-1, 2, 3, 4}, 0xABCD0123).Erase(-1, 5, -7).Port(12000, 0x8001, 9).Digital(11001, 77, -3));
  SRecordView r{b.Bytes().data(), le::GetU16(b.Bytes().data(), 0), 0};
  CLookup lookup;
  CBoardItemWalker w(ReadBoardDataRecord(r).items, 3, lookup);
  SBoardItem item;
  ASSERT_TRUE(w.Next(item));
  EXPECT_EQ(AnalogItemTimeStamp(item.words), 0xABCD0123u);
  EXPECT_EQ(AnalogItemSamples(item.words).I16(0), -1);
  EXPECT_EQ(AnalogItemSamples(item.words).count, 4u);
  ASSERT_TRUE(w.Next(item));
  SEraseItem erase = ReadEraseItem(item.words);
  EXPECT_EQ(erase.target, -1);  // port 1 of the board
  EXPECT_EQ(erase.first, 5u);
  EXPECT_EQ(erase.last, -7);
  ASSERT_TRUE(w.Next(item));
  EXPECT_EQ(ReadPortItem(item.words).value, 0x8001);
  EXPECT_EQ(ReadPortItem(item.words).timeStamp, 9u);
  ASSERT_TRUE(w.Next(item));
  EXPECT_EQ(ReadDigitalItem(item.words).timeStamp, 77u);
  EXPECT_EQ(ReadDigitalItem(item.words).value, -3);
  EXPECT_FALSE(w.Next(item));
  EXPECT_FALSE(w.Overran());
}

TEST(BoardBlockWalker, EdgeCases) {
  // An empty block (length 6) has no items.
  EXPECT_TRUE(Walk(CBoardItems(), 3).empty());

  // An undecodable first code consumes no words; later ones take the
  // previous item's length.
  auto seen = Walk(CBoardItems().Code(500).Digital(11001, 1, 1).Code(600, {9, 9, 9}).Code(-555), 3);
  // Code 500 leads, so there is no previous length and it takes 0 words; code 600 follows the
  // 3-word digital item and so takes 3, which keeps the walker in step to find -555.
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0].kind, EBoardItemKind::eUndecodable);
  EXPECT_EQ(seen[0].words, 0u);
  EXPECT_EQ(seen[2].kind, EBoardItemKind::eUndecodable);
  EXPECT_EQ(seen[2].words, 3u);
  EXPECT_EQ(seen[3].code, -555);

  // Unknown negative codes hold no words.
  auto unknown = Walk(CBoardItems().Code(-7).Code(-555), 3);
  ASSERT_EQ(unknown.size(), 2u);
  EXPECT_EQ(unknown[0].kind, EBoardItemKind::eUnknown);
  EXPECT_EQ(unknown[0].words, 0u);
  EXPECT_EQ(unknown[1].code, -555);

  // From MapFormat 4 ports come from the lookup, not from the digits.
  auto mpx = Walk(CBoardItems().Port(10005, 1, 2).Code(12003, {1, 2, 3}), 4);
  ASSERT_EQ(mpx.size(), 2u);
  EXPECT_EQ(mpx[0].kind, EBoardItemKind::ePort);
  // 12003 is neither a port in the lookup nor a channel it knows, so at MapFormat 4 it is
  // undecodable.
  EXPECT_EQ(mpx[1].kind, EBoardItemKind::eUndecodable);
}

// Each case must end with Overran set and only the items wholly inside the block handed out; in
// the last one nothing is cut, but code 700 takes the digital item's 3 words where only 2 remain.
TEST(BoardBlockWalker, ItemRunningPastTheBlockIsNotHandedOut) {
  struct Case {
    const char* what;
    CBoardItems items;
    int16_t cut;  // words taken off the length
    size_t handed;
  } cases[] = {
      {"analog item cut", CBoardItems().Digital(11001, 1, 1).Analog(10001, {1, 2, 3, 4}, 5), 1, 1},
      {"erase cut", CBoardItems().Erase(3, 1, 2), 2, 0},
      {"port cut", CBoardItems().Port(12001, 1, 2), 1, 0},
      {"previous length runs past", CBoardItems().Digital(11001, 1, 1).Code(700, {1, 2}), 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bool overran = false;
    auto seen = Walk(c.items, 3, &overran, c.cut);
    EXPECT_EQ(seen.size(), c.handed);
    EXPECT_TRUE(overran);
  }
}
