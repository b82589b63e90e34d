#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "recording/Channel.h"
#include "recording/EventSequence.h"
#include "recording/MapRecords.h"

class CBoard;
class CDefinitionWriting;

// A digital port of a board: 16 lines read together.
class CPort : public AChannelBase {
 public:
  CPort() = default;

  // Code board x 10000 + 2000 + index and the name "<board>-Port <index>".
  void SetIndex(CBoard* board, int index);
  // Takes over the fields of a parsed 'b' record of the file's layout.
  void ReadDefinition(const maprec::SMapPort& record);
  // Empties the transition buffer and makes room for the counted items.
  void ResetTransitions();
  // The 'b' record in the file's port layout (ModelWriting.cpp).
  void WriteDefinition(CDefinitionWriting& out, int64_t& offset) const;

  std::vector<std::pair<uint32_t, int32_t>> m_aTransitions;  // (time stamp, value)
  bool m_bSelected = false;
  std::string m_sName = " ";
  int32_t m_nCode = 0;
  int m_nIndex = 0;      // among its board's ports
  float m_fRate = 0.0f;  // kHz
  int m_nItemCount = 0;  // port items counted by the scan pass
  CBoard* m_pBoard = nullptr;
  int32_t m_nStatus = -1;  // -1: none

  // Stamps per second: the port counts at its rate, else at its board's
  // digital channels' (0 without either).
  double StampsPerSecond() const;
  // The rate (kHz) the writer engine counts the port's stamps at: that of
  // the last digital input among its lines, else its own.
  float EngineRateKHz() const;

  int Entries() const { return static_cast<int>(m_aTransitions.size()); }

  // Whether the readers keep an item of the port (value and time stamp): not
  // when its stamp lies outside the recording's trusted span or goes back in
  // the port's sequence (CEventSequence), like a digital channel's item
  // (AChannel::KeepsItem); counted in the recording's context.
  bool KeepsItem(const SMapWords& item);
  STrustedStamps m_trusted;
  CEventSequence m_events;  // restarted with every pass (CSetBoards::RestartPass)
};
