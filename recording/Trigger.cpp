/*
 * Builds and edits a trigger's list of owned member channels. ReadDefinition appends one
 * CInfoTrigChannel per member of a parsed record, and each member points back at this trigger and
 * at the board's channel of that number. The index helpers fetch, find and erase members by
 * position.
 */
#include "recording/Trigger.h"

#include "recording/Board.h"

CTrigger::CTrigger(CBoard* board, const std::string& name, int16_t id) : m_sName(name), m_nId(id), m_pBoard(board) {}

void CTrigger::ReadDefinition(const maprec::SMapTrigger& r) {
  m_sName = r.name;
  m_nId = static_cast<int16_t>(r.id);
  for (const maprec::SMapTriggerMember& m : r.members) {
    auto member = std::make_unique<CInfoTrigChannel>();
    member->m_pTrigger = this;
    member->m_nMode = static_cast<int16_t>(m.mode);
    member->m_nNumber = static_cast<int16_t>(m.channel);
    // A trigger without a board leaves every member's channel null, and so does a number the board
    // lacks.
    member->m_pChannel = m_pBoard ? m_pBoard->FindChannel(member->m_nNumber) : nullptr;
    m_pMembers.push_back(std::move(member));
  }
}

CInfoTrigChannel* CTrigger::GetChannel(int index) const {
  if (index < 0 || index >= GetChannelCount()) return nullptr;
  return m_pMembers[size_t(index)].get();
}

int CTrigger::IndexOf(const CInfoTrigChannel* member) const {
  for (size_t i = 0; i < m_pMembers.size(); ++i)
    if (m_pMembers[i].get() == member) return static_cast<int>(i);
  return -1;
}

void CTrigger::RemoveAt(int index) {
  if (index >= 0 && index < GetChannelCount()) m_pMembers.erase(m_pMembers.begin() + index);
}
