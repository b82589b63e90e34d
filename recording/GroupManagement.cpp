// Display groups: membership of sub-groups, the groups of a board set and
// the values displays read and set through a sub-group.
#include <algorithm>

#include "platform/window/Messages.h"
#include "platform/window/Window.h"
#include "recording/Board.h"
#include "recording/ContinAnalog.h"
#include "recording/Group.h"
#include "recording/SetBoards.h"

// ---- CSubGroupChannel -------------------------------------------------------

int CSubGroupChannel::IndexOf(const AChannel* channel) const {
  // Returns the position of the channel by pointer identity, or -1 when the sub-group does not
  // hold it.
  const auto it = std::find(m_aChannels.begin(), m_aChannels.end(), channel);
  return it == m_aChannels.end() ? -1 : static_cast<int>(it - m_aChannels.begin());
}

// Appends by inserting at the current count, so it goes through the same null and capacity checks
// as InsertChannel.
bool CSubGroupChannel::AddChannel(AChannel* channel) { return InsertChannel(GetChannelCount(), channel); }

bool CSubGroupChannel::InsertChannel(int index, AChannel* channel) {
  // A null channel, or a sub-group already holding kMaxChannels, is refused and nothing changes.
  if (!channel || GetChannelCount() >= kMaxChannels) return false;
  // Out-of-range indexes are clamped: with 3 channels, index -2 inserts at 0 and index 10 appends
  // at 3.
  const int at = std::clamp(index, 0, GetChannelCount());
  m_aChannels.insert(m_aChannels.begin() + at, channel);
  // InsertSubGroup sets m_pGroup again for each channel when the sub-group is placed in a group.
  channel->m_pSubGroup = this;
  channel->m_pGroup = m_pOwner;
  return true;
}

void CSubGroupChannel::BuildName() {
  // The name is rebuilt from scratch as the channel names joined by commas, in order, e.g.
  // "A1,A2,A3". An empty sub-group gets an empty name.
  m_sName.clear();
  for (const AChannel* channel : m_aChannels) {
    if (!m_sName.empty()) m_sName += ",";
    m_sName += channel->m_sName;
  }
}

namespace {

const AChanAnalog* AnalogOf(const AChannel* channel) { return dynamic_cast<const AChanAnalog*>(channel); }
const AChannelSpike* SpikeOf(const AChannel* channel) { return dynamic_cast<const AChannelSpike*>(channel); }

}  // namespace

bool CSubGroupChannel::IsFirstAnalog() const { return !m_aChannels.empty() && m_aChannels[0]->IsAnalog(); }

float CSubGroupChannel::GetFirstAmplitude() const {
  // Gives 0 when the sub-group is empty or its first channel is not an AChanAnalog.
  const AChanAnalog* first = m_aChannels.empty() ? nullptr : AnalogOf(m_aChannels[0]);
  return first ? first->m_fAmplitude : 0.0f;
}

// Only AChanAnalog channels take the amplitude; the others are left as they are.
void CSubGroupChannel::SetAmplitude(float amplitude) {
  for (AChannel* channel : m_aChannels)
    if (auto* analog = dynamic_cast<AChanAnalog*>(channel)) analog->m_fAmplitude = amplitude;
}

void CSubGroupChannel::SetCont(float ms) {
  // A sub-group led by a spike channel is left untouched, even if later channels are continuous.
  // Otherwise only CContinAnalog channels take the segment length.
  if (!m_aChannels.empty() && SpikeOf(m_aChannels[0])) return;
  for (AChannel* channel : m_aChannels)
    if (auto* continuous = dynamic_cast<CContinAnalog*>(channel)) continuous->SetSegmentMs(ms);
}

// ---- CGroupChannel ----------------------------------------------------------

CSubGroupChannel* CGroupChannel::AddSubGroup(std::unique_ptr<CSubGroupChannel> subGroup) {
  return InsertSubGroup(GetSubGroupCount(), std::move(subGroup));
}

CSubGroupChannel* CGroupChannel::InsertSubGroup(int index, std::unique_ptr<CSubGroupChannel> subGroup) {
  if (!subGroup) return nullptr;
  // Ownership passes to this group. The sub-group, and each channel it already holds, point at
  // this group before insertion.
  subGroup->m_pOwner = this;
  for (AChannel* channel : subGroup->m_aChannels) channel->m_pGroup = this;
  // Clamped like InsertChannel; the returned pointer stays owned by m_aSubGroups.
  const int at = std::clamp(index, 0, GetSubGroupCount());
  return m_aSubGroups.insert(m_aSubGroups.begin() + at, std::move(subGroup))->get();
}

// Returns the first sub-group holding the channel, searched in sub-group order, or null when none
// does.
CSubGroupChannel* CGroupChannel::FindSubGroupOf(const AChannel* channel) const {
  for (const auto& subGroup : m_aSubGroups)
    if (subGroup->IndexOf(channel) >= 0) return subGroup.get();
  return nullptr;
}

bool CGroupChannel::HasAllSubGroupIds() const {
  // True only when each id from 1 to the sub-group count is found, so a duplicate or a gap leaves
  // some id unfound. True when there are no sub-groups.
  for (int id = 1; id <= GetSubGroupCount(); ++id)
    if (!FindSubGroup(static_cast<int16_t>(id))) return false;
  return true;
}

void CGroupChannel::SetDisplayOption(int option) {
  m_nDisplayOption = option;
  // Option 0 only stores the value; any other option also clears the current sub-group index and
  // every sub-group's current flag.
  if (!option) return;
  m_nCurrentSubGroup = 0;
  for (const auto& subGroup : m_aSubGroups) subGroup->m_bCurrent = 0;
}

void CGroupChannel::RemoveEmptySubGroups() {
  // Destroys each sub-group with no channels; the rest keep their order.
  std::erase_if(m_aSubGroups, [](const auto& subGroup) { return subGroup->GetChannelCount() == 0; });
}

// ---- CSetBoards -------------------------------------------------------------

int CSetBoards::IndexOfBoard(int16_t boardNumber) const {
  for (size_t i = 0; i < m_aBoards.size(); ++i)
    if (m_aBoards[i]->m_nBoardNumber == boardNumber) return static_cast<int>(i);
  return -1;
}

int16_t CSetBoards::GetHighestBoardNumber() const {
  // Gives 0 when there are no boards, so numbering from highest + 1 starts at 1.
  int16_t highest = 0;
  for (const auto& board : m_aBoards) highest = std::max(highest, board->m_nBoardNumber);
  return highest;
}

bool CSetBoards::HasUngroupedChannels() const {
  // True as soon as any channel of any board has no sub-group.
  for (const auto& board : m_aBoards)
    for (const auto& channel : board->m_aChannels)
      if (!channel->m_pSubGroup) return true;
  return false;
}

int16_t CSetBoards::GetHighestGroupNumber() const {
  int16_t highest = 0;
  // Gives 0 when there are no groups; AddEmptyGroup numbers new groups from this.
  for (const auto& group : m_aGroups) highest = std::max(highest, group->m_nNumber);
  return highest;
}

int CSetBoards::IndexOfGroupValue(int16_t value) const {
  // Groups are matched by m_nValue, not by their number or position.
  for (size_t i = 0; i < m_aGroups.size(); ++i)
    if (m_aGroups[i]->m_nValue == value) return static_cast<int>(i);
  return -1;
}

bool CSetBoards::IsAnyGroupMarked() const {
  return std::any_of(m_aGroups.begin(), m_aGroups.end(), [](const auto& group) { return group->m_nMark != 0; });
}

bool CSetBoards::HasAllGroupValues() const {
  // The same check as HasAllSubGroupIds, applied to group values 1 to the group count.
  for (int value = 1; value <= GetGroupCount(); ++value)
    if (IndexOfGroupValue(static_cast<int16_t>(value)) < 0) return false;
  return true;
}

CGroupChannel* CSetBoards::NextGroup() {
  // A group not in use is handed out first, with its option reset to 0; the counter is left alone.
  for (const auto& group : m_aGroups)
    if (!group->m_bInUse) {
      group->m_nOption = 0;
      return group.get();
    }
  // Otherwise the counter advances once per call and picks the next group.
  ++m_nGroupCounter;
  const int n = GetGroupCount();
  if (HasAllGroupValues()) {
    // When the values are exactly 1..n, groups come from the highest value down. With 4 groups,
    // counter 1 gives value 4 and counter 2 gives value 3. Once the counter passes n, no group has
    // the value and null is returned.
    const int index = IndexOfGroupValue(static_cast<int16_t>(n - m_nGroupCounter + 1));
    return index < 0 ? nullptr : GetGroup(index);
  }
  // Without a full set of values, groups are taken by position: counter 1 gives index 0.
  return GetGroup(m_nGroupCounter - 1);
}

CSubGroupChannel* CSetBoards::FindSubGroupOf(const AChannel* channel) const {
  for (const auto& group : m_aGroups)
    if (CSubGroupChannel* subGroup = group->FindSubGroupOf(channel)) return subGroup;
  return nullptr;
}

void CSetBoards::CloseGroupWindows() {
  for (const auto& group : m_aGroups) {
    CWindow* window = group->m_pWindow;
    // The pointer is cleared before the close is sent, so the group no longer refers to the window
    // while it closes. Groups without a window are passed over.
    group->m_pWindow = nullptr;
    if (window) window->SendMessage(WM_CLOSE);
  }
}

void CSetBoards::RemoveEmptyGroups() {
  // Sub-groups are emptied out first, so a group left with none is then removed as well.
  for (const auto& group : m_aGroups) group->RemoveEmptySubGroups();
  std::erase_if(m_aGroups, [](const auto& group) { return group->GetSubGroupCount() == 0; });
}

CGroupChannel* CSetBoards::AddEmptyGroup() {
  // The new group is numbered one past the highest, so 1 for an empty set. Its name is that number
  // as decimal text, and m_nValue is set to the same number.
  const int16_t number = static_cast<int16_t>(GetHighestGroupNumber() + 1);
  auto group = std::make_unique<CGroupChannel>(number, std::to_string(number), this);
  group->m_nValue = number;
  m_aGroups.push_back(std::move(group));
  return m_aGroups.back().get();
}

// Gives every channel without a sub-group a one-channel sub-group of its own, board by board in
// channel order.
void CSetBoards::GroupUngroupedChannels() {
  CGroupChannel* group = nullptr;
  for (const auto& board : m_aBoards)
    for (const auto& channel : board->m_aChannels) {
      if (channel->m_pSubGroup) continue;
      // A new group is started for the first ungrouped channel and whenever the current group
      // holds kMaxChannels sub-groups. Groups made earlier are not filled further.
      if (!group || group->GetSubGroupCount() >= CSubGroupChannel::kMaxChannels) group = AddEmptyGroup();
      const int count = group->GetSubGroupCount();
      // Sub-group ids run from 1 and m_nIndex from 0 within a group: the third sub-group gets id 3
      // and index 2.
      auto subGroup = std::make_unique<CSubGroupChannel>(static_cast<int16_t>(count + 1), group);
      subGroup->m_nIndex = static_cast<int16_t>(count);
      subGroup->AddChannel(channel.get());
      // The name is built after the channel is added, so it is that channel's name.
      subGroup->BuildName();
      group->AddSubGroup(std::move(subGroup));
    }
}
