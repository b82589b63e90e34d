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
class CRecordFile;
class CSetBoards;

class COldBlockStretch {
 public:
  // A pass over the data begins: nothing learned.
  void Restart();
  // A board block of the pass, read whole: what it teaches, or when it holds
  // items that cannot be decoded, the blocks it held of the channels it
  // holds none of decodable count in the index. False when how many cannot
  // be told.
  bool NoteBoardBlock(CSetBoards& boards, const SRecordView& block);
  // A stretch of the data lost to damage, from the start of a damaged
  // record (from) to the next sound record (to), of which read is the part
  // read (empty: none, its blocks already taken): moves the running indexes
  // of the boards' channels on by the blocks it held. False when how many
  // cannot be told, or when an erase item may have been lost with them.
  bool PassOver(CSetBoards& boards, CRecordFile& reader, int64_t from, int64_t to, const SRecordView& read);

 private:
  // The lengths of a board's sound blocks, and whether each held one block
  // of every channel placed by the running index.
  struct SBoardBlocks {
    int16_t board = 0;
    uint32_t shortest = UINT32_MAX;
    uint32_t longest = 0;
    bool regular = true;
  };
  SBoardBlocks& Known(int16_t board);
  // Moves the running indexes of board's channels on by the blocks a
  // stretch of bytes held, less those taken of each; false when how many it
  // held cannot be told.
  bool CountLost(CBoard& board, int64_t bytes, const std::vector<int>& taken);

  std::vector<SBoardBlocks> m_boards;
};

// The blocks of each channel of board placed by a running index that a
// board block holds before any item that cannot be decoded, by the
// channel's place on its board; whole: it holds no such item (and is a
// block of board).
struct SOldBlocksHeld {
  std::vector<int> blocks;
  bool whole = true;
};
SOldBlocksHeld OldBlocksHeld(const CSetBoards& boards, const CBoard& board, const SRecordView& block);
