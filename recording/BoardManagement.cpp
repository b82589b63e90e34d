// A board's lists of channels and triggers and the lookups over them.
#include <algorithm>

#include "recording/Board.h"
#include "recording/ChanAnalExtTrigger.h"
#include "recording/SetBoards.h"

namespace {

// A channel that goes away leaves every trigger and sub-group that lists it.
void ForgetChannel(CBoard& board, const AChannel* channel) {
  // Members that list the channel are kept, but their channel pointer is set to null.
  for (int t = 0; t < board.GetTriggerCount(); ++t)
    for (auto& member : board.GetTrigger(t)->m_pMembers)
      if (member->m_pChannel == channel) member->m_pChannel = nullptr;
  // A board without an owning set has no groups, so only its triggers are cleared.
  if (CSetBoards* owner = board.GetOwner())
    for (const auto& group : owner->m_aGroups)
      for (const auto& subGroup : group->m_aSubGroups) subGroup->ForgetChannel(channel);
}

}  // namespace

void CBoard::RebuildChannelCache() {
  // Numbers map to positions in m_aChannels, so any insert or erase shifts later positions and the
  // whole cache is rebuilt.
  m_channelCache.Clear();
  for (size_t i = 0; i < m_aChannels.size(); ++i) m_channelCache.Add(m_aChannels[i]->m_nNumber, i);
}

AChannel* CBoard::InsertChannel(int index, std::unique_ptr<AChannel> channel) {
  if (!channel) return nullptr;
  // An out-of-range index is clamped: with 5 channels, index 9 appends at 5 and index -2 inserts
  // at 0.
  const size_t at = static_cast<size_t>(std::clamp(index, 0, static_cast<int>(m_aChannels.size())));
  AChannel* added =
      m_aChannels.insert(m_aChannels.begin() + static_cast<std::ptrdiff_t>(at), std::move(channel))->get();
  RebuildChannelCache();
  return added;
}

void CBoard::RemoveChannel(int index) {
  if (index < 0 || index >= GetChannelCount()) return;
  // References are cleared while the unique_ptr still owns the channel, so nothing keeps a pointer
  // to it once erase destroys it.
  ForgetChannel(*this, m_aChannels[size_t(index)].get());
  m_aChannels.erase(m_aChannels.begin() + index);
  RebuildChannelCache();
}

void CBoard::RemoveAllChannels() {
  for (const auto& channel : m_aChannels) ForgetChannel(*this, channel.get());
  m_aChannels.clear();
  // No channels remain, so the cache is emptied rather than rebuilt.
  m_channelCache.Clear();
}

int CBoard::IndexOfChannel(int16_t number) const {
  // The answer is only right if every change to m_aChannels went through the methods above that
  // refresh the cache.
  return m_channelCache.Find(number);
}

namespace {

// External-trigger channels must not keep a trigger that goes away.
void ForgetTrigger(std::vector<std::unique_ptr<AChannel>>& channels, const CTrigger* trigger) {
  // Only external-trigger channels hold a trigger pointer; other kinds fail the dynamic_cast and
  // are skipped.
  for (auto& channel : channels)
    if (auto* ext = dynamic_cast<CChanAnalExtTrigger*>(channel.get()); ext && ext->m_pTrigger == trigger)
      ext->m_pTrigger = nullptr;
}

}  // namespace

CTrigger* CBoard::AddTrigger(std::unique_ptr<CTrigger> trigger) {
  // Appending is inserting at the current count, which the clamp keeps in range.
  return InsertTrigger(GetTriggerCount(), std::move(trigger));
}

CTrigger* CBoard::InsertTrigger(int index, std::unique_ptr<CTrigger> trigger) {
  if (!trigger) return nullptr;
  const size_t at = static_cast<size_t>(std::clamp(index, 0, GetTriggerCount()));
  return m_aTriggers.insert(m_aTriggers.begin() + static_cast<std::ptrdiff_t>(at), std::move(trigger))->get();
}

void CBoard::RemoveTrigger(int index) {
  if (index < 0 || index >= GetTriggerCount()) return;
  // Channels drop the trigger before erase destroys it.
  ForgetTrigger(m_aChannels, m_aTriggers[size_t(index)].get());
  m_aTriggers.erase(m_aTriggers.begin() + index);
}

void CBoard::RemoveAllTriggers() {
  for (const auto& trigger : m_aTriggers) ForgetTrigger(m_aChannels, trigger.get());
  m_aTriggers.clear();
}

int CBoard::IndexOfTrigger(const CTrigger* trigger) const {
  // Triggers have no cache, so the search is linear by pointer and gives -1 when absent.
  for (size_t i = 0; i < m_aTriggers.size(); ++i)
    if (m_aTriggers[i].get() == trigger) return static_cast<int>(i);
  return -1;
}

AChannel* CBoard::FindFirstDigitalInput() const {
  for (const auto& channel : m_aChannels)
    if (channel->m_nAnalog == 0 && channel->m_nInput != 0) return channel.get();
  return nullptr;
}

AChannel* CBoard::FindExtTriggerChannel(const CTrigger* trigger) const {
  // Without this check, a null argument would match every external-trigger channel whose trigger
  // was cleared.
  if (!trigger) return nullptr;
  for (const auto& channel : m_aChannels)
    if (auto* ext = dynamic_cast<CChanAnalExtTrigger*>(channel.get()); ext && ext->m_pTrigger == trigger) return ext;
  return nullptr;
}

CTrigger* CBoard::FindTriggerWithMember(const AChannel* channel) const {
  for (const auto& trigger : m_aTriggers)
    for (const auto& member : trigger->m_pMembers)
      if (member->m_pChannel == channel) return trigger.get();
  return nullptr;
}

// Kinds other than the three tested fall to digital output. Only number % 1000 counts: channel
// 2005 gives 5. The result is 0 when no channel matches.
int CBoard::GetHighestIndex(EChannelClass kind) const {
  int highest = 0;
  for (const auto& channel : m_aChannels) {
    const bool analog = channel->m_nAnalog != 0;
    const bool input = channel->m_nInput != 0;
    const bool matches = kind == eAnalogInput    ? analog && input
                         : kind == eAnalogOutput ? analog && !input
                         : kind == eDigitalInput ? !analog && input
                                                 : !analog && !input;
    if (matches) highest = std::max(highest, channel->m_nNumber % 1000);
  }
  return highest;
}

int16_t CBoard::GetHighestTriggerId() const {
  int16_t highest = 0;
  // The result is 0 with no triggers or when every id is negative.
  for (const auto& trigger : m_aTriggers) highest = std::max(highest, trigger->m_nId);
  return highest;
}

// Only the stored counts change; no channel is added or removed.
void CBoard::SetChannelCounts(int16_t anIn, int16_t anOut, int16_t digIn, int16_t digOut) {
  m_nAnIn = anIn;
  m_nAnOut = anOut;
  m_nDigIn = digIn;
  m_nDigOut = digOut;
}
