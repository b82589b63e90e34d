/*
 * Constructs a CWindowDisc spike channel, passing 3 to AChannelSpike. It fills the channel from a
 * parsed channel record: first the shared analog and window fields, then its own level, modes and
 * window flags.
 */
#include "recording/WindowDisc.h"

CWindowDisc::CWindowDisc(int16_t number, CBoard* board, float preMs, float postMs, int16_t level, int levelMode)
    : AChannelSpike(number, board, 3, preMs, postMs), m_nLevel(level), m_nLevelMode(levelMode) {}

void CWindowDisc::ReadDefinition(const maprec::SMapChannel& r) {
  ReadAnalogFields(r);
  ReadWindows(r);
  m_nLevel = static_cast<int16_t>(r.level1);
  m_nLevelMode = r.level2;
  m_bRms = r.level3;
  m_nAutoScale = r.autoScale;
  m_nX0 = r.x0;
  m_nY1 = r.y1;
  m_nY2 = r.y2;
  m_uWindowFlags = r.windowValues;
}
