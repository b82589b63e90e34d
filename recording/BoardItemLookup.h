#pragma once

#include "recording/BoardBlockItems.h"

class CBoard;
class CSetBoards;

// What the board-block walker needs to know, answered by a board of a board
// set: ports are looked up over the whole set, channels on the board.
class CBoardItemLookup : public maprec::IBoardItemLookup {
 public:
  CBoardItemLookup(const CSetBoards& boards, const CBoard* board) : m_boards(boards), m_board(board) {}

  bool HasPort(int16_t code) const override;
  int ChannelItemWords(int16_t code) const override;

 private:
  const CSetBoards& m_boards;
  const CBoard* m_board;
};
