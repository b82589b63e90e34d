// Copies of a recording model: boards with their channels, triggers and
// ports, and the groups, relinked to the copy's own channels.
#include "recording/Board.h"
#include "recording/ChanAnalExtTrigger.h"
#include "recording/SetBoards.h"

// The channel may be null; the member still keeps its number and mode.
void CTrigger::AddMember(AChannel* channel, int16_t number, int16_t mode) {
  auto member = std::make_unique<CInfoTrigChannel>();
  member->m_pTrigger = this;
  member->m_nMode = mode;
  member->m_nNumber = number;
  member->m_pChannel = channel;
  m_pMembers.push_back(std::move(member));
}

// Members are rebuilt by looking up each member's channel number on this trigger's own board, so
// they point at the copy's channels, not the source's. The board's channels must therefore already
// be in place. With no board, or no channel of that number, the member's channel is null.
void CTrigger::CopyFrom(const CTrigger& other) {
  m_sName = other.m_sName;
  m_nId = other.m_nId;
  m_pMembers.clear();
  for (const auto& member : other.m_pMembers)
    AddMember(m_pBoard ? m_pBoard->FindChannel(member->m_nNumber) : nullptr, member->m_nNumber, member->m_nMode);
}

void CBoard::CopyFrom(const CBoard& other) {
  m_fBoardRate = other.m_fBoardRate;
  m_nMapFormat = other.m_nMapFormat;
  m_nBoardValues = other.m_nBoardValues;
  m_fBoardValue4 = other.m_fBoardValue4;
  m_nBoardFlag = other.m_nBoardFlag;
  m_nPortRecords = other.m_nPortRecords;
  m_nBoardNumber = other.m_nBoardNumber;
  m_fDapTime = other.m_fDapTime;
  m_nMaxItemLength = other.m_nMaxItemLength;
  m_bAnalogInputExpansion = other.m_bAnalogInputExpansion;
  SetChannelCounts(other.m_nAnIn, other.m_nAnOut, other.m_nDigIn, other.m_nDigOut);
  m_sTypeName = other.m_sTypeName;
  m_fDefaultValues = other.m_fDefaultValues;
  m_nDefaultInt1 = other.m_nDefaultInt1;
  m_nDefaultInt2 = other.m_nDefaultInt2;
  m_nRms1 = other.m_nRms1;
  m_fRms2 = other.m_fRms2;
  m_nRms3 = other.m_nRms3;
  m_fRms4 = other.m_fRms4;
  m_nRms5 = other.m_nRms5;
  m_nRms6 = other.m_nRms6;
  m_nDapVersion = other.m_nDapVersion;

  // Each port is rebuilt from a default CPort and points back to this board rather than to the
  // source's board.
  m_aPorts.assign(other.m_aPorts.size(), CPort());
  for (size_t i = 0; i < m_aPorts.size(); ++i) {
    const CPort& source = other.m_aPorts[i];
    CPort& port = m_aPorts[i];
    port.m_pBoard = this;
    port.m_sName = source.m_sName;
    port.m_nCode = source.m_nCode;
    port.m_nIndex = source.m_nIndex;
    port.m_fRate = source.m_fRate;
    port.m_nStatus = source.m_nStatus;
  }

  // Channels are copied before triggers, so each trigger's CopyFrom can find its member channels
  // by number.
  RemoveAllTriggers();
  RemoveAllChannels();
  for (const auto& channel : other.m_aChannels)
    if (auto copy = MakeChannelLike(*channel, this)) AddChannel(std::move(copy));
  for (const auto& trigger : other.m_aTriggers) {
    // The trigger starts with the source's id and an empty name; CopyFrom then fills in the name
    // and the members.
    auto copy = std::make_unique<CTrigger>(this, std::string(), trigger->m_nId);
    copy->CopyFrom(*trigger);
    AddTrigger(std::move(copy));
  }
  // External-trigger channels were copied before the triggers existed.
  for (size_t i = 0; i < m_aChannels.size() && i < other.m_aChannels.size(); ++i) {
    // Channels are paired by position. Each external-trigger copy is pointed at this board's
    // trigger with the source trigger's id, or at null when the source had no trigger or no
    // trigger with that id exists here.
    auto* ext = dynamic_cast<CChanAnalExtTrigger*>(m_aChannels[i].get());
    const auto* source = dynamic_cast<const CChanAnalExtTrigger*>(other.m_aChannels[i].get());
    if (ext && source) ext->m_pTrigger = source->m_pTrigger ? FindTriggerById(source->m_pTrigger->m_nId) : nullptr;
  }
}

void CSetBoards::CopyFrom(const CSetBoards& other) {
  // Without this guard, copying onto itself would clear the source's boards and groups before
  // reading them.
  if (&other == this) return;
  // Groups are cleared first, so no subgroup is left holding channels of boards that have already
  // been destroyed.
  m_aGroups.clear();
  m_aBoards.clear();
  m_dRecordingStart = other.m_dRecordingStart;
  m_dRecordingEnd = other.m_dRecordingEnd;
  m_dHeaderStart = other.m_dHeaderStart;
  m_nEraseCount = other.m_nEraseCount;
  m_dExportEnd = other.m_dExportEnd;
  m_dExportStart = other.m_dExportStart;
  m_bPerChannelExportWindow = other.m_bPerChannelExportWindow;
  m_bSecondOption = other.m_bSecondOption;
  m_bFullScan = other.m_bFullScan;
  m_nGroupCounter = other.m_nGroupCounter;
  m_placement = other.m_placement;
  m_bPlacementInvalid = other.m_bPlacementInvalid;
  m_context.appVersion = other.m_context.appVersion;
  m_context.recordingProgram = other.m_context.recordingProgram;

  for (const auto& source : other.m_aBoards) {
    auto board = std::make_unique<CBoard>(std::string(), source->m_nBoardNumber, 1.0f);
    // The owner is set before CopyFrom, so the board belongs to this set while its channels and
    // triggers are built.
    board->SetOwner(this);
    board->CopyFrom(*source);
    m_aBoards.push_back(std::move(board));
  }
  // Groups are copied after every board, so their channels resolve to channels of the copied
  // boards.
  for (const auto& source : other.m_aGroups) {
    auto group = std::make_unique<CGroupChannel>(source->m_nNumber, source->m_sName, this);
    group->m_bInUse = source->m_bInUse;
    group->m_nValue = source->m_nValue;
    group->m_bNewGroup = source->m_bNewGroup;
    group->m_placement = source->m_placement;
    group->m_nOption = source->m_nOption;
    group->m_location = source->m_location;
    group->m_nCurrentSubGroup = source->m_nCurrentSubGroup;
    group->m_nDisplayOption = source->m_nDisplayOption;
    group->m_nMark = source->m_nMark;
    for (const auto& sourceSub : source->m_aSubGroups) {
      auto subGroup = std::make_unique<CSubGroupChannel>(sourceSub->m_nId, group.get());
      subGroup->m_sName = sourceSub->m_sName;
      subGroup->m_nValue = sourceSub->m_nValue;
      subGroup->m_nIndex = sourceSub->m_nIndex;
      subGroup->m_nOption = sourceSub->m_nOption;
      subGroup->m_bLocationUnset = sourceSub->m_bLocationUnset;
      subGroup->m_location = sourceSub->m_location;
      subGroup->m_bCurrent = sourceSub->m_bCurrent;
      // Each source channel is found again by its board's number, then its channel number, among
      // this set's boards. A channel with no board uses board number 0. The channel is skipped
      // when no matching board exists.
      for (const AChannel* channel : sourceSub->m_aChannels)
        if (CBoard* board = GetBoard(IndexOfBoard(channel->GetBoard() ? channel->GetBoard()->m_nBoardNumber : 0)))
          subGroup->AddChannel(board->FindChannel(channel->m_nNumber));
      group->AddSubGroup(std::move(subGroup));
    }
    m_aGroups.push_back(std::move(group));
  }
}
