#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "recording/MapRecords.h"

class AChannel;
class CBoard;
class CTrigger;
class CDefinitionWriting;
class CModelSettings;

// One member channel of a trigger and its two mode bits.
struct CInfoTrigChannel {
  CTrigger* m_pTrigger = nullptr;
  int16_t m_nMode = 0;
  AChannel* m_pChannel = nullptr;  // none when the board has no channel of the number
  int16_t m_nNumber = 0;           // the member's channel number as recorded
};

class CTrigger {
 public:
  CTrigger(CBoard* board, const std::string& name, int16_t id);
  CTrigger(const CTrigger&) = delete;
  CTrigger& operator=(const CTrigger&) = delete;

  // Takes over the id, name and members of a parsed '6' record; members are
  // looked up on the trigger's board.
  void ReadDefinition(const maprec::SMapTrigger& record);

  int GetChannelCount() const { return static_cast<int>(m_pMembers.size()); }
  CInfoTrigChannel* GetChannel(int index) const;
  int IndexOf(const CInfoTrigChannel* member) const;
  void RemoveAt(int index);
  void RemoveAll() { m_pMembers.clear(); }
  // Appends a member channel of this trigger's board.
  void AddMember(AChannel* channel, int16_t number, int16_t mode);

  // The '6' record, its copy and its "TRIGGER <id>" section (ModelWriting.cpp,
  // ModelCopy.cpp, ModelSettingsFile.cpp).
  void WriteDefinition(CDefinitionWriting& out, int64_t& offset) const;
  void CopyFrom(const CTrigger& other);
  void ReadSettings(CModelSettings& in);
  void WriteSettings(CModelSettings& out) const;

  std::vector<std::unique_ptr<CInfoTrigChannel>> m_pMembers;
  std::string m_sName;
  int16_t m_nId = 0;
  CBoard* m_pBoard = nullptr;
};
