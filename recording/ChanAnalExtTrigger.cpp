/*
 * Constructs externally triggered spike channels; reading a definition fills analog fields and
 * windows, then binds the board's trigger with the record's id.
 */
#include "recording/ChanAnalExtTrigger.h"

#include "recording/Board.h"

CChanAnalExtTrigger::CChanAnalExtTrigger(int16_t number, CBoard* board, float preMs, float postMs)
    : AChannelSpike(number, board, 2, preMs, postMs) {}

void CChanAnalExtTrigger::ReadDefinition(const maprec::SMapChannel& r) {
  ReadAnalogFields(r);
  ReadWindows(r);
  m_pTrigger = m_pBoard ? m_pBoard->FindTriggerById(static_cast<int16_t>(r.triggerId)) : nullptr;
}
