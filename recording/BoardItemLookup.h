#pragma once

#include "recording/Board.h"
#include "recording/BoardBlockItems.h"

class CSetBoards;

// What the board-block walker needs to know, answered by a board of a board
// set: ports are looked up over the whole set, channels on the board.
class CBoardItemLookup final : public maprec::IBoardItemLookup {
 public:
  CBoardItemLookup(const CSetBoards& boards, const CBoard* board) : m_boards(boards), m_board(board) {}

  bool HasPort(int16_t code) const override;
  int ChannelItemWords(int16_t code) const override;

 private:
  const CSetBoards& m_boards;
  const CBoard* m_board;
};

// The same for a board that may stand alone: ports over its board set when
// it has one, else over the board.
class CBoardWalkLookup final : public maprec::IBoardItemLookup {
 public:
  explicit CBoardWalkLookup(CBoard& board) : m_board(board) {}

  bool HasPort(int16_t code) const override;
  int ChannelItemWords(int16_t code) const override {
    m_pLastChannel = m_board.FindChannel(code);
    m_nLastCode = code;
    m_bHasLast = true;
    return m_pLastChannel ? m_pLastChannel->GetItemLength() : -1;
  }
  // The board's channel with this number; the one the walker just asked
  // about is not looked up again.
  AChannel* ChannelOf(int16_t code) const {
    return m_bHasLast && code == m_nLastCode ? m_pLastChannel : m_board.FindChannel(code);
  }

 private:
  CBoard& m_board;
  mutable int16_t m_nLastCode = 0;
  mutable AChannel* m_pLastChannel = nullptr;
  mutable bool m_bHasLast = false;
};
