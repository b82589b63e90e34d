#pragma once

// Old recordings place their continuous blocks by a running sample index
// (CContinAnalog::TakeOldBlockPieces), not by stamps. A stretch of the data
// lost to damage held blocks too: they count in the index, so that the
// blocks after it keep their times. How many it held is told from the
// lengths of the board's sound blocks read before it in the pass, each
// holding one block of every channel placed so; when that cannot be told,
// the times after the stretch are not known.

#include <cstdint>
#include <vector>

#include "recording/RecordView.h"

class CBoard;
class CSetBoards;

class COldBlockStretch {
 public:
  // A pass over the data begins: nothing learned.
  void Restart();
  // A sound board block of the pass, read whole.
  void NoteBoardBlock(const CSetBoards& boards, const SRecordView& block);
  // A stretch of bytes lost to damage, from the start of a damaged record
  // to the next sound record, of which read is the part read (empty: none,
  // its blocks already taken): moves the running indexes of the boards'
  // channels on by the blocks it held. False when how many cannot be told.
  bool PassOver(CSetBoards& boards, int64_t bytes, const SRecordView& read);

 private:
  // The lengths of a board's sound blocks, and whether each held one block
  // of every channel placed by the running index.
  struct SBoardBlocks {
    int16_t board = 0;
    uint32_t shortest = UINT32_MAX;
    uint32_t longest = 0;
    bool regular = true;
  };
  std::vector<SBoardBlocks> m_boards;
};

// The blocks of each channel of board placed by a running index that a
// board block holds, by the channel's place on its board (-1: another
// board's block, or items that cannot be decoded).
std::vector<int> OldBlocksHeld(const CSetBoards& boards, const CBoard& board, const SRecordView& block);
