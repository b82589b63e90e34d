/*
 * Tracks a channel's lowest and highest sample index with their times: the first update of either
 * end sets both, after which each end only moves outward.
 */
#include "recording/DataInfoHandler.h"

void CDataInfoHandler::SetBoth(double time, int64_t sampleIndex) {
  m_dFirstTime = m_dLastTime = time;
  m_nFirstIndex = m_nLastIndex = sampleIndex;
  m_nFlag = 1;
}

void CDataInfoHandler::UpdateFirst(double time, int64_t sampleIndex) {
  if (!m_nFlag) return SetBoth(time, sampleIndex);
  // An equal index keeps the time already held.
  if (sampleIndex < m_nFirstIndex) {
    m_nFirstIndex = sampleIndex;
    m_dFirstTime = time;
  }
}

void CDataInfoHandler::UpdateLast(double time, int64_t sampleIndex) {
  if (!m_nFlag) return SetBoth(time, sampleIndex);
  if (sampleIndex > m_nLastIndex) {
    m_nLastIndex = sampleIndex;
    m_dLastTime = time;
  }
}
