#pragma once

// Display groups of channels: a group holds sub-groups of up to 8 channels.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "recording/MapRecords.h"

class AChannel;
class CSetBoards;
class CGroupChannel;

class CSubGroupChannel {
 public:
  CSubGroupChannel(int16_t id, CGroupChannel* owner);
  ~CSubGroupChannel();  // clears its channels' back pointers
  CSubGroupChannel(const CSubGroupChannel&) = delete;
  CSubGroupChannel& operator=(const CSubGroupChannel&) = delete;

  // Takes over a parsed '4' record; members are looked up on board
  // (number / 10000) of the owner's board set and linked to this sub-group.
  void ReadRecord(const maprec::SMapSubGroup& record, CSetBoards& boards);

  int GetChannelCount() const { return static_cast<int>(m_pChannels.size()); }
  AChannel* GetChannel(int index) const;
  // Called by a channel that goes away while listed here.
  void ForgetChannel(const AChannel* channel);

  std::vector<AChannel*> m_pChannels;  // not owned
  std::string m_sName;
  int16_t m_nId = 0;
  int16_t m_nValue = 1;
  int16_t m_nIndex = 0;
  int m_nOption = 0;
  int m_bLocationUnset = 0;
  std::array<float, 4> m_location{};
  int m_bCurrent = 0;
  CGroupChannel* m_pOwner = nullptr;
};

struct SPlacement {
  int32_t length = 44;
  maprec::SWindowPlacement values;
};

class CGroupChannel {
 public:
  CGroupChannel(int16_t number, const std::string& name, CSetBoards* owner);
  CGroupChannel(const CGroupChannel&) = delete;
  CGroupChannel& operator=(const CGroupChannel&) = delete;

  void ReadRecord(const maprec::SMapGroup& record);

  int GetSubGroupCount() const { return static_cast<int>(m_pSubGroups.size()); }
  CSubGroupChannel* GetSubGroup(int index) const;
  CSubGroupChannel* FindSubGroup(int16_t id) const;

  std::vector<std::unique_ptr<CSubGroupChannel>> m_pSubGroups;
  int m_bInUse = 1;
  int16_t m_nNumber = 0;
  int16_t m_nValue = 0;
  std::string m_sName;
  int m_bNewGroup = 1;
  SPlacement m_placement;
  int m_nOption = 1;
  std::array<float, 4> m_location{0.25f, 0.25f, 0.75f, 0.75f};
  int16_t m_nCurrentSubGroup = 0;
  int m_nDisplayOption = 0;
  CSetBoards* m_pOwner = nullptr;
  int m_nMark = 0;
  // Announced '4' records (the reader follows this count).
  uint16_t m_nSubGroupRecords = 0;
};
