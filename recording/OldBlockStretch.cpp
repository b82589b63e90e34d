#include "recording/OldBlockStretch.h"

#include <algorithm>

#include "recording/BoardItemLookup.h"
#include "recording/ContinAnalog.h"
#include "recording/MapRecords.h"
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

}  // namespace

std::vector<int> OldBlocksHeld(const CSetBoards& boards, const CBoard& board, const SRecordView& block) {
  std::vector<int> held(size_t(board.GetChannelCount()), 0);
  if (block.Type() != '7' || block.I16(4) != board.m_nBoardNumber) return std::vector<int>(held.size(), -1);
  const CBoardItemLookup lookup(boards, &board);
  maprec::CBoardItemWalker<CBoardItemLookup> walker(maprec::ReadBoardDataRecord(block).items, board.m_nMapFormat,
                                                    lookup);
  maprec::SBoardItem item;
  while (walker.Next(item)) {
    if (item.kind == maprec::EBoardItemKind::eUndecodable || item.kind == maprec::EBoardItemKind::eUnknown)
      return std::vector<int>(held.size(), -1);
    if (item.kind != maprec::EBoardItemKind::eChannel) continue;
    for (int c = 0; c < board.GetChannelCount(); ++c)
      if (board.GetChannel(c)->m_nNumber == item.code && IsRunningIndexChannel(board.GetChannel(c))) ++held[size_t(c)];
  }
  return held;
}

void COldBlockStretch::Restart() { m_boards.clear(); }

void COldBlockStretch::NoteBoardBlock(const CSetBoards& boards, const SRecordView& block) {
  const CBoard* board = boards.GetBoard(block.I16(4) - 1);
  if (!board || board->HasTimeStampedContinuousItems()) return;
  auto known = std::find_if(m_boards.begin(), m_boards.end(),
                            [&](const SBoardBlocks& b) { return b.board == board->m_nBoardNumber; });
  if (known == m_boards.end()) known = m_boards.insert(m_boards.end(), SBoardBlocks{board->m_nBoardNumber});
  known->shortest = std::min(known->shortest, block.length);
  known->longest = std::max(known->longest, block.length);
  const std::vector<int> held = OldBlocksHeld(boards, *board, block);
  for (int c = 0; c < board->GetChannelCount(); ++c)
    if (IsRunningIndexChannel(board->GetChannel(c)) && held[size_t(c)] != 1) known->regular = false;
}

bool COldBlockStretch::PassOver(CSetBoards& boards, int64_t bytes, const SRecordView& read) {
  CBoard* board = RunningIndexBoard(boards);
  if (!board || bytes <= 0) return board == nullptr || bytes == 0;
  const auto known = std::find_if(m_boards.begin(), m_boards.end(),
                                  [&](const SBoardBlocks& b) { return b.board == board->m_nBoardNumber; });
  if (known == m_boards.end() || !known->regular) return false;
  // The one number of blocks whose lengths, a shift allowed for, make the stretch.
  const int64_t fewest = std::max<int64_t>((bytes - kShiftBytes + known->longest - 1) / known->longest, 0);
  const int64_t most = (bytes + kShiftBytes) / known->shortest;
  if (most != fewest) return false;
  const std::vector<int> taken =
      read.length > 0 ? OldBlocksHeld(boards, *board, read) : std::vector<int>(size_t(board->GetChannelCount()), 0);
  for (int c = 0; c < board->GetChannelCount(); ++c) {
    CContinAnalog* continuous = board->GetChannel(c)->AsContinuous();
    if (!IsRunningIndexChannel(continuous)) continue;
    const int64_t lost = most - std::max(taken[size_t(c)], 0);
    if (lost < 0) return false;
    for (int64_t k = 0; k < lost; ++k) continuous->TakeOldBlockPieces(uint32_t(continuous->m_nOldBlockSamples));
  }
  return true;
}
