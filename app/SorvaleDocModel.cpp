// The document's calls into the recording model for each data block: the
// scan pass and the conversion of channel and board blocks, and the Info
// lines of a text output.

#include "app/SorvaleDoc.h"

SBlockOutputs CSorvaleDoc::BlockOutputs(bool boardBlock) const {
  SBlockOutputs out;
  out.text = m_pTextFile;
  out.matrix = m_pMatrixFile.get();
  out.matlabCollect = m_nMatlabState == 1;
  // Board blocks reach only the channel of a sequential pass; channel records reach every channel.
  if (boardBlock && m_nSequentialIndex != -1 && m_pSequentialChannel) {
    out.channelFilter = m_pSequentialChannel->m_nNumber;
  }
  return out;
}

void CSorvaleDoc::ModelScanChannelBlock(int16_t id, const SMapWords& words) {
  m_pBoards->ScanChannelBlock(id, words, m_pChannelTable);
}

void CSorvaleDoc::ModelScanBoardBlock(int16_t boardNumber, const SMapWords& items) {
  m_pBoards->ScanDataBlock(boardNumber, items, m_pChannelTable);
}

void CSorvaleDoc::ModelChannelBlock(int16_t id, const SMapWords& words, int unit) {
  m_pBoards->OnChannelBlock(BlockOutputs(false), id, words, unit);
}

void CSorvaleDoc::ModelBoardBlock(int16_t boardNumber, const SMapWords& items) {
  m_pBoards->OnDataBlock(BlockOutputs(true), boardNumber, items);
}

void CSorvaleDoc::ModelWriteInfoLines() { m_pBoards->WriteInfoLines(m_pTextFile); }

uint32_t CSorvaleDoc::ModelLastTimeStamp() const { return m_pBoards ? m_pBoards->Context().lastTimeStamp : 0; }
