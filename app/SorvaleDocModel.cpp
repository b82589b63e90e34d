// The document's calls into the recording model for each data block: the
// scan pass and the conversion of channel and board blocks, and the Info
// lines of a text output. Kept in one place so that the model's own
// demultiplexing takes over here.

#include "app/SorvaleDoc.h"
#include "recording/BoardBlockItems.h"
#include "recording/BoardItemLookup.h"

namespace {

void SelectItem(CSetBoards& boards, const maprec::SBoardItem& item) {
  if (item.kind == maprec::EBoardItemKind::eChannel) {
    if (AChannel* channel = boards.FindChannel(item.code)) channel->m_bSelected = 1;
  } else if (item.kind == maprec::EBoardItemKind::ePort) {
    if (CPort* port = boards.FindPort(item.code)) {
      port->m_bSelected = 1;
      ++port->m_nItemCount;
    }
  }
}

}  // namespace

void CSorvaleDoc::ModelScanChannelBlock(int16_t id, const SMapWords& /*words*/) {
  if (AChannel* channel = m_pBoards->FindChannel(id)) {
    channel->m_bSelected = 1;
  } else if (CPort* port = m_pBoards->FindPort(id)) {
    port->m_bSelected = 1;
    ++port->m_nItemCount;
  }
}

void CSorvaleDoc::ModelScanBoardBlock(int16_t boardNumber, const SMapWords& items) {
  if (boardNumber < 1 || boardNumber > m_pBoards->GetBoardCount()) return;
  const CBoard* board = m_pBoards->GetBoard(boardNumber - 1);
  CBoardItemLookup lookup(*m_pBoards, board);
  maprec::CBoardItemWalker walker(items, board->m_nMapFormat, lookup, maprec::EBoardWalkMode::eScanning);
  maprec::SBoardItem item;
  while (walker.Next(item)) SelectItem(*m_pBoards, item);
}

void CSorvaleDoc::ModelChannelBlock(int16_t id, const SMapWords& words, int unit) {
  AChannel* channel = m_pBoards->FindChannel(id);
  if (!channel || !channel->m_bSelected) return;
  channel->OnDataBlock(nullptr, nullptr, m_pTextFile, words, static_cast<int>(words.count), unit);
}

void CSorvaleDoc::ModelBoardBlock(int16_t boardNumber, const SMapWords& items) {
  if (boardNumber < 1 || boardNumber > m_pBoards->GetBoardCount()) return;
  const CBoard* board = m_pBoards->GetBoard(boardNumber - 1);
  CBoardItemLookup lookup(*m_pBoards, board);
  maprec::CBoardItemWalker walker(items, board->m_nMapFormat, lookup, maprec::EBoardWalkMode::eConverting);
  maprec::SBoardItem item;
  while (walker.Next(item)) {
    if (item.kind != maprec::EBoardItemKind::eChannel) continue;
    AChannel* channel = board->FindChannel(item.code);
    if (channel && channel->m_bSelected) {
      channel->OnDataBlock(nullptr, nullptr, m_pTextFile, item.words, static_cast<int>(item.words.count), 0);
    }
  }
}

void CSorvaleDoc::ModelWriteInfoLines() {
  for (int b = 0; b < m_pBoards->GetBoardCount(); ++b) {
    const CBoard* board = m_pBoards->GetBoard(b);
    for (int c = 0; c < board->GetChannelCount(); ++c) {
      AChannel* channel = board->GetChannel(c);
      if (channel->m_bSelected) channel->WriteInfoLine(m_pTextFile, board->m_fDapTime);
    }
  }
}

uint32_t CSorvaleDoc::ModelLastTimeStamp() const { return m_pBoards ? m_pBoards->Context().lastTimeStamp : 0; }
