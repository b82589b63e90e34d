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
class CDefinitionWriting;
class CModelSettings;

class CSubGroupChannel {
 public:
  CSubGroupChannel(int16_t id, CGroupChannel* owner);
  ~CSubGroupChannel();  // clears its channels' back pointers
  CSubGroupChannel(const CSubGroupChannel&) = delete;
  CSubGroupChannel& operator=(const CSubGroupChannel&) = delete;

  // Takes over a parsed '4' record; members are looked up on board
  // (number / 10000) of the owner's board set and linked to this sub-group.
  void ReadRecord(const maprec::SMapSubGroup& record, CSetBoards& boards);

  int GetChannelCount() const { return static_cast<int>(m_aChannels.size()); }
  AChannel* GetChannel(int index) const;
  // Called by a channel that goes away while listed here.
  void ForgetChannel(const AChannel* channel);
  int IndexOf(const AChannel* channel) const;
  // A member links back to the sub-group that listed it last; at most
  // kMaxChannels (false beyond).
  bool AddChannel(AChannel* channel);
  bool InsertChannel(int index, AChannel* channel);
  // The members' names joined by ",".
  void BuildName();

  // The first member's values, used by displays (0 or false without one).
  bool IsFirstAnalog() const;
  float GetFirstAmplitude() const;
  float GetFirstAmplitudeBy5() const { return GetFirstAmplitude() / 5.0f; }
  // Setters over every member.
  void SetAmplitude(float amplitude);
  void SetAmplitudeTimes5(float value) { SetAmplitude(value * 5.0f); }
  // The continuous channels' segment length, unless the first member is a spike kind.
  void SetCont(float ms);

  // The '4' record (ModelWriting.cpp).
  void WriteRecord(CDefinitionWriting& out, int64_t& offset) const;

  static constexpr int kMaxChannels = 8;

  std::vector<AChannel*> m_aChannels;  // not owned
  std::string m_sName;
  int16_t m_nId = 0;
  int16_t m_nValue = 1;
  int16_t m_nIndex = 0;
  int m_nOption = 0;
  bool m_bLocationUnset = false;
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

  int GetSubGroupCount() const { return static_cast<int>(m_aSubGroups.size()); }
  CSubGroupChannel* GetSubGroup(int index) const;
  CSubGroupChannel* FindSubGroup(int16_t id) const;
  CSubGroupChannel* AddSubGroup(std::unique_ptr<CSubGroupChannel> subGroup);
  CSubGroupChannel* InsertSubGroup(int index, std::unique_ptr<CSubGroupChannel> subGroup);
  CSubGroupChannel* FindSubGroupOf(const AChannel* channel) const;
  // Whether the sub-group ids 1 .. count are all there.
  bool HasAllSubGroupIds() const;
  // A set display option clears the current sub-group and every current flag.
  void SetDisplayOption(int option);
  void RemoveEmptySubGroups();
  // The '3' record and its '4' records (ModelWriting.cpp).
  void WriteRecords(CDefinitionWriting& out, int64_t& offset) const;
  // Its "GROUP <n>" section (ModelSettingsFile.cpp).
  void ReadSettings(CModelSettings& in, int number);
  void WriteSettings(CModelSettings& out, int number) const;
  bool operator==(const CGroupChannel& other) const { return m_nNumber == other.m_nNumber; }

  std::vector<std::unique_ptr<CSubGroupChannel>> m_aSubGroups;
  bool m_bInUse = true;
  int16_t m_nNumber = 0;
  int16_t m_nValue = 0;
  std::string m_sName;
  bool m_bNewGroup = true;
  SPlacement m_placement;
  int m_nOption = 1;
  std::array<float, 4> m_location{0.25f, 0.25f, 0.75f, 0.75f};
  int16_t m_nCurrentSubGroup = 0;
  int m_nDisplayOption = 0;
  class CWindow* m_pWindow = nullptr;  // the group's window while one is open
  CSetBoards* m_pOwner = nullptr;
  int m_nMark = 0;
  // Announced '4' records (the reader follows this count).
  uint16_t m_nSubGroupRecords = 0;
};
