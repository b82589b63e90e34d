#include "recording/OldBlockStretch.h"

#include <algorithm>

#include "recording/BoardItemLookup.h"
#include "recording/ContinAnalog.h"
#include "recording/MapRecords.h"
#include "recording/RecordFile.h"
#include "recording/SetBoards.h"

namespace {

// Bytes a shift puts in or takes out that the count allows for.
constexpr int64_t kShiftBytes = 7;

bool IsRunningIndexChannel(const AChannel* channel) {
  const CContinAnalog* continuous = channel ? channel->AsContinuous() : nullptr;
  return continuous && !continuous->HasTimeStampedItems();
}

// The one board whose channels are placed by a running index (null: none,
// or several).
CBoard* RunningIndexBoard(CSetBoards& boards) {
  CBoard* found = nullptr;
  for (int b = 0; b < boards.GetBoardCount(); ++b) {
    CBoard* board = boards.GetBoard(b);
    if (!board || board->HasTimeStampedContinuousItems()) continue;
    if (found) return nullptr;
    found = board;
  }
  return found;
}

// Whether the bytes from..to hold an erase item's code, at any byte.
bool HoldsEraseCode(CRecordFile& reader, int64_t from, int64_t to) {
  constexpr size_t kScanBytes = 4096;
  const uint16_t code = uint16_t(maprec::kEraseCode);
  const uint8_t low = uint8_t(code & 0xFF), high = uint8_t(code >> 8);
  for (int64_t at = from; at + 1 < to;) {
    const SRecordView bytes = reader.BytesAt(at, size_t(std::min<int64_t>(to - at, kScanBytes)));
    if (bytes.length < 2) return false;
    for (uint32_t i = 0; i + 1 < bytes.length; ++i)
      if (bytes.data[i] == low && bytes.data[i + 1] == high) return true;
    at += int64_t(bytes.length) - 1;
  }
  return false;
}

// The bytes a board block holding one block of every channel placed by the
// running index takes by the board's definitions: its head and those
// blocks; longest: with an item of each other channel and port and an
// erase item besides.
void DefinedBlockLengths(const CBoard& board, uint32_t& shortest, uint32_t& longest) {
  constexpr uint32_t kHead = 6, kCode = 2, kPortItem = kCode + 2 * 3;
  const uint32_t eraseItem = kCode + 2 * uint32_t(maprec::NegativeCodeWords(maprec::kEraseCode));
  shortest = kHead;
  longest = eraseItem;
  for (int c = 0; c < board.GetChannelCount(); ++c) {
    const AChannel* channel = board.GetChannel(c);
    const uint32_t item = kCode + 2 * uint32_t(std::max(channel->GetItemLength(), 0));
    (IsRunningIndexChannel(channel) ? shortest : longest) += item;
  }
  longest += shortest + kPortItem * uint32_t(board.GetPortCount());
}

}  // namespace

SOldBlocksHeld OldBlocksHeld(const CSetBoards& boards, const CBoard& board, const SRecordView& block) {
  SOldBlocksHeld held;
  held.blocks.assign(size_t(board.GetChannelCount()), 0);
  if (block.Type() != '7' || block.I16(4) != board.m_nBoardNumber) {
    held.whole = false;
    return held;
  }
  const CBoardItemLookup lookup(boards, &board);
  maprec::CBoardItemWalker<CBoardItemLookup> walker(maprec::ReadBoardDataRecord(block).items, board.m_nMapFormat,
                                                    lookup);
  maprec::SBoardItem item;
  while (walker.Next(item)) {
    if (item.kind == maprec::EBoardItemKind::eUndecodable || item.kind == maprec::EBoardItemKind::eUnknown) break;
    if (item.kind != maprec::EBoardItemKind::eChannel) continue;
    for (int c = 0; c < board.GetChannelCount(); ++c)
      if (board.GetChannel(c)->m_nNumber == item.code && IsRunningIndexChannel(board.GetChannel(c)))
        ++held.blocks[size_t(c)];
  }
  held.whole = !walker.Overran() && item.kind != maprec::EBoardItemKind::eUndecodable &&
               item.kind != maprec::EBoardItemKind::eUnknown;
  return held;
}

void COldBlockStretch::Restart() { m_boards.clear(); }

bool COldBlockStretch::NoteBoardBlock(CSetBoards& boards, const SRecordView& block) {
  CBoard* board = boards.GetBoard(block.I16(4) - 1);
  if (!board || board->HasTimeStampedContinuousItems()) return true;
  const SOldBlocksHeld held = OldBlocksHeld(boards, *board, block);
  // Items that cannot be decoded: the blocks of the channels it holds none of were lost.
  if (!held.whole) return CountLost(*board, block.length, held.blocks);
  int blocks = 0;
  bool regular = true;
  for (int c = 0; c < board->GetChannelCount(); ++c) {
    if (!IsRunningIndexChannel(board->GetChannel(c))) continue;
    blocks += held.blocks[size_t(c)];
    regular = regular && held.blocks[size_t(c)] == 1;
  }
  if (blocks == 0) return true;  // events alone
  SBoardBlocks& known = Known(board->m_nBoardNumber);
  known.shortest = std::min(known.shortest, block.length);
  known.longest = std::max(known.longest, block.length);
  known.regular = known.regular && regular;
  return true;
}

bool COldBlockStretch::PassOver(CSetBoards& boards, CRecordFile& reader, int64_t from, int64_t to,
                                const SRecordView& read) {
  CBoard* board = RunningIndexBoard(boards);
  const int64_t bytes = to - from;
  if (!board || bytes <= 0) return board == nullptr || bytes == 0;
  // An erase item lost moves the blocks after it: their times are not known.
  if (HoldsEraseCode(reader, from + int64_t(read.length), to)) return false;
  return CountLost(*board, bytes,
                   read.length > 0 ? OldBlocksHeld(boards, *board, read).blocks
                                   : std::vector<int>(size_t(board->GetChannelCount()), 0));
}

COldBlockStretch::SBoardBlocks& COldBlockStretch::Known(int16_t board) {
  auto known = std::find_if(m_boards.begin(), m_boards.end(), [&](const SBoardBlocks& b) { return b.board == board; });
  if (known == m_boards.end()) known = m_boards.insert(m_boards.end(), SBoardBlocks{board});
  return *known;
}

bool COldBlockStretch::CountLost(CBoard& board, int64_t bytes, const std::vector<int>& taken) {
  const SBoardBlocks& known = Known(board.m_nBoardNumber);
  if (!known.regular) return false;
  // The blocks' lengths: by the definitions, and as read so far.
  uint32_t shortest = 0, longest = 0;
  DefinedBlockLengths(board, shortest, longest);
  shortest = std::min(shortest, known.shortest);
  longest = std::max(longest, known.longest);
  // The one number of blocks whose lengths, a shift allowed for, make the stretch.
  const int64_t fewest = std::max<int64_t>((bytes - kShiftBytes + longest - 1) / longest, 0);
  const int64_t most = (bytes + kShiftBytes) / shortest;
  if (most != fewest) return false;
  for (int c = 0; c < board.GetChannelCount(); ++c) {
    CContinAnalog* continuous = board.GetChannel(c)->AsContinuous();
    if (!IsRunningIndexChannel(continuous)) continue;
    const int64_t lost = most - taken[size_t(c)];
    if (lost < 0) return false;
    for (int64_t k = 0; k < lost; ++k) continuous->TakeOldBlockPieces(uint32_t(continuous->m_nOldBlockSamples));
  }
  return true;
}
