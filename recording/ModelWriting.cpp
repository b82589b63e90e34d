// The definition records of a recording model written back in the layouts
// that the reader reads, and the board data blocks.
#include <algorithm>

#include "recording/Board.h"
#include "recording/DefinitionWriting.h"
#include "recording/SetBoards.h"

// Each member is written under its linked channel's current number when it has one.
void CTrigger::WriteDefinition(CDefinitionWriting& out, int64_t& offset) const {
  maprec::SMapTrigger t;
  t.id = static_cast<uint16_t>(m_nId);
  t.name = m_sName;
  for (const auto& member : m_pMembers)
    t.members.push_back({static_cast<uint16_t>(member->m_pChannel ? member->m_pChannel->m_nNumber : member->m_nNumber),
                         member->m_nMode});
  maprec::RecordBytes record = maprec::BuildTriggerRecord(t);
  out.Write(record, offset);
}

void CPort::WriteDefinition(CDefinitionWriting& out, int64_t& offset) const {
  maprec::SMapPort p;
  // A port without a board is written with board number 0.
  p.boardNumber = m_pBoard ? m_pBoard->m_nBoardNumber : 0;
  p.id = static_cast<int16_t>(m_nCode);
  p.rateKHz = m_fRate;
  p.status = m_nStatus;
  p.name = m_sName;
  maprec::RecordBytes record = maprec::BuildPortRecord(p, out.Version());
  // Port records are stepped over by their length: offset 4 holds the board.
  out.Write(record, offset, false);
}

// The board record announces how many channel, trigger and port records follow, and this method
// writes them directly after it in that order.
void CBoard::WriteDefinition(CDefinitionWriting& out, int64_t& offset) const {
  maprec::SMapBoard b;
  b.index = static_cast<int16_t>(m_nBoardNumber - 1);
  // Exactly the channel records that follow: a reader takes as many records
  // as announced.
  b.channelRecords = GetChannelCount();
  b.analogIn = m_nAnIn;
  b.analogOut = m_nAnOut;
  b.digitalIn = m_nDigIn;
  b.digitalOut = m_nDigOut;
  b.triggerRecords = static_cast<int16_t>(GetTriggerCount());
  b.defaultValues = m_fDefaultValues;
  b.defaultInt1 = m_nDefaultInt1;
  b.defaultInt2 = static_cast<uint16_t>(m_nDefaultInt2);
  b.rmsInt = static_cast<uint16_t>(m_nRms1);
  b.rms1 = m_fRms2;
  b.rms2 = m_fRms4;
  b.dapTime = m_fDapTime;
  b.name = m_sTypeName;
  b.tail.boardFlag = static_cast<int16_t>(m_nBoardFlag);
  b.tail.values = m_nBoardValues;
  b.tail.value4 = m_fBoardValue4;
  b.tail.portRecords = GetPortCount();
  maprec::RecordBytes record = maprec::BuildBoardRecord(b, out.Version());
  // If the board record fails to write, its dependent records are skipped. The writer keeps the
  // failure, and WriteDefinitions reports it.
  if (!out.Write(record, offset)) return;
  for (const auto& channel : m_aChannels) channel->WriteDefinition(out, offset);
  for (const auto& trigger : m_aTriggers) trigger->WriteDefinition(out, offset);
  for (const CPort& port : m_aPorts) port.WriteDefinition(out, offset);
}

// Returns 0 without writing when the words exceed the limit. Otherwise it writes a type '7' head
// carrying the board number and word count, then the words.
int CBoard::WriteDataBlock(CRecordFile& file, const SMapWords& words) const {
  if (words.count > maprec::kMaxDataWords) return 0;
  uint8_t head[maprec::kDataHeadSize];
  maprec::PutDataHead(head, '7', 0, m_nBoardNumber, words.count);
  return file.WriteBlock(head, sizeof head, words.bytes, words.count);
}

void CSubGroupChannel::WriteRecord(CDefinitionWriting& out, int64_t& offset) const {
  maprec::SMapSubGroup s;
  s.id = static_cast<uint16_t>(m_nId);
  s.value = static_cast<uint16_t>(m_nValue);
  s.index = static_cast<uint16_t>(m_nIndex);
  s.option = m_nOption;
  s.location = m_location;
  s.current = static_cast<int16_t>(m_bCurrent);
  for (const AChannel* channel : m_aChannels) s.members.push_back(channel->m_nNumber);
  s.name = m_sName;
  maprec::RecordBytes record = maprec::BuildSubGroupRecord(s);
  out.Write(record, offset);
}

// The group record announces its subgroup count, and the subgroup records follow it directly.
void CGroupChannel::WriteRecords(CDefinitionWriting& out, int64_t& offset) const {
  maprec::SMapGroup g;
  g.number = static_cast<uint16_t>(m_nNumber);
  g.value = static_cast<uint16_t>(m_nValue);
  g.subGroupRecords = static_cast<uint16_t>(GetSubGroupCount());
  g.placement = m_placement.values;
  g.option = static_cast<int16_t>(m_nOption);
  g.location = m_location;
  g.name = m_sName;
  maprec::RecordBytes record = maprec::BuildGroupRecord(g);
  if (!out.Write(record, offset)) return;
  for (const auto& subGroup : m_aSubGroups) subGroup->WriteRecord(out, offset);
}

bool CSetBoards::WriteDefinitions(CRecordFile& file, int64_t& offset) {
  // The map format comes from the first board, or 3 when there are no boards. It fixes the record
  // layouts for the whole write.
  const int mapFormat = m_aBoards.empty() ? 3 : m_aBoards.front()->m_nMapFormat;
  CDefinitionWriting out(file, maprec::SMapVersion{mapFormat, m_context.appVersion});
  maprec::SMapSystem system;
  system.boardCount = GetBoardCount();
  system.groupCount = static_cast<uint16_t>(GetGroupCount());
  system.placement = m_placement.values;
  maprec::RecordBytes record = maprec::BuildSystemRecord(system);
  // The system record comes first with the board and group counts, then each board with its
  // records, then the groups.
  out.Write(record, offset);
  for (const auto& board : m_aBoards) board->WriteDefinition(out, offset);
  for (const auto& group : m_aGroups) group->WriteRecords(out, offset);
  return !out.Failed();
}
