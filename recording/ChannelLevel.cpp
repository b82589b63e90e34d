/*
 * Builds level-detected spike channels in mode 1 and reads their definition: analog fields,
 * windows, the three level values, then gain or auto-scale.
 */
#include "recording/ChannelLevel.h"

CChannelLevel::CChannelLevel(int16_t number, CBoard* board, float preMs, float postMs, int16_t level, int levelMode)
    : AChannelSpike(number, board, 1, preMs, postMs), m_nLevel(level), m_nLevelMode(levelMode) {}

void CChannelLevel::ReadDefinition(const maprec::SMapChannel& r) {
  ReadAnalogFields(r);
  ReadWindows(r);
  m_nLevel = static_cast<int16_t>(r.level1);
  m_nLevelMode = r.level2;
  m_bRms = r.level3;
  ReadGain(r);
}
