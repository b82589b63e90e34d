/*
 * Builds display groups and sub-groups from parsed '3' and '4' records and keeps the links between
 * sub-groups and channels. A group owns its sub-groups, while a sub-group only lists its channels
 * and sets each member's back pointers. Its destructor clears those pointers only where they still
 * point to it.
 */
#include "recording/Group.h"

#include <algorithm>

#include "recording/Board.h"
#include "recording/Channel.h"
#include "recording/SetBoards.h"

CSubGroupChannel::CSubGroupChannel(int16_t id, CGroupChannel* owner) : m_nId(id), m_pOwner(owner) {}

CSubGroupChannel::~CSubGroupChannel() {
  // A channel that a later sub-group listed points there instead, so it is left alone.
  for (AChannel* channel : m_aChannels)
    if (channel->m_pSubGroup == this) {
      channel->m_pSubGroup = nullptr;
      channel->m_pGroup = nullptr;
    }
}

void CSubGroupChannel::ReadRecord(const maprec::SMapSubGroup& r, CSetBoards& boards) {
  m_sName = r.name;
  m_nId = static_cast<int16_t>(r.id);
  m_nValue = static_cast<int16_t>(r.value);
  m_nIndex = static_cast<int16_t>(r.index);
  m_nOption = r.option;
  m_location = r.location;
  m_bCurrent = r.current;
  // The owning group's current sub-group follows the record marked current; if several are marked,
  // the last one read wins.
  if (r.current && m_pOwner) m_pOwner->m_nCurrentSubGroup = m_nId;
  for (int16_t number : r.members) {
    // For example, member 10005 is looked up on board index 0 (10005 / 10000 - 1). Numbers that
    // name no board or channel are skipped.
    CBoard* board = boards.GetBoard(number / 10000 - 1);
    AChannel* channel = board ? board->FindChannel(number) : nullptr;
    if (!channel) continue;
    channel->m_pSubGroup = this;
    channel->m_pGroup = m_pOwner;
    m_aChannels.push_back(channel);
  }
}

AChannel* CSubGroupChannel::GetChannel(int index) const {
  if (index < 0 || index >= GetChannelCount()) return nullptr;
  return m_aChannels[size_t(index)];
}

void CSubGroupChannel::ForgetChannel(const AChannel* channel) {
  // Removes every occurrence of the channel, so duplicate entries go too.
  m_aChannels.erase(std::remove(m_aChannels.begin(), m_aChannels.end(), channel), m_aChannels.end());
}

CGroupChannel::CGroupChannel(int16_t number, const std::string& name, CSetBoards* owner)
    : m_nNumber(number), m_sName(name), m_pOwner(owner) {}

void CGroupChannel::ReadRecord(const maprec::SMapGroup& r) {
  m_bNewGroup = false;
  m_sName = r.name;
  m_nNumber = static_cast<int16_t>(r.number);
  m_nValue = static_cast<int16_t>(r.value);
  m_placement.length = 44;
  m_placement.values = r.placement;
  m_nOption = r.option;
  m_location = r.location;
  m_nSubGroupRecords = r.subGroupRecords;
}

CSubGroupChannel* CGroupChannel::GetSubGroup(int index) const {
  if (index < 0 || index >= GetSubGroupCount()) return nullptr;
  return m_aSubGroups[size_t(index)].get();
}

CSubGroupChannel* CGroupChannel::FindSubGroup(int16_t id) const {
  // If ids repeat, the first sub-group with the id is returned.
  for (const auto& s : m_aSubGroups)
    if (s->m_nId == id) return s.get();
  return nullptr;
}
