/*
 * Answers the block walker's lookups: ports over the board set (or a lone board), channel item
 * words on the board, and -1 when no channel matches.
 */
#include "recording/BoardItemLookup.h"

#include "recording/SetBoards.h"

bool CBoardItemLookup::HasPort(int16_t code) const { return m_boards.FindPort(code) != nullptr; }

int CBoardItemLookup::ChannelItemWords(int16_t code) const {
  const AChannel* channel = m_board ? m_board->FindChannel(code) : nullptr;
  return channel ? channel->GetItemLength() : -1;
}

bool CBoardWalkLookup::HasPort(int16_t code) const {
  return (m_board.GetOwner() ? m_board.GetOwner()->FindPort(code) : m_board.FindPort(code)) != nullptr;
}
