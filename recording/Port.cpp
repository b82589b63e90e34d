/*
 * Gives a digital port its code and name, works out its stamp rates, and filters its items by
 * trusted span and event order.
 */
#include "recording/Port.h"

#include "recording/Board.h"
#include "recording/ItemLookAhead.h"

void CPort::SetIndex(CBoard* board, int index) {
  m_pBoard = board;
  m_nIndex = index;
  const int boardNumber = board ? board->m_nBoardNumber : 0;
  // Board 2, index 3 gives code 22003 and name "2-Port 3"; without a board the number is 0.
  m_nCode = boardNumber * 10000 + 2000 + index;
  m_sName = std::to_string(boardNumber) + "-Port " + std::to_string(index);
}

void CPort::ReadDefinition(const maprec::SMapPort& r) {
  m_nStatus = r.status;
  m_sName = r.name;
  // Older layouts keep the rate and the code already set.
  if (r.layout >= 4) {
    m_fRate = r.rateKHz;
    m_nCode = r.id;
  }
}

void CPort::ResetTransitions() {
  // Swapping with an empty vector frees the memory that clear would keep.
  std::vector<std::pair<uint32_t, int32_t>>().swap(m_aTransitions);
  if (m_nItemCount > 0) m_aTransitions.reserve(size_t(m_nItemCount));
}

double CPort::StampsPerSecond() const {
  const AChannel* digital = m_pBoard ? m_pBoard->FindFirstDigitalInput() : nullptr;
  const float rate = m_fRate > 0.0f ? m_fRate : digital ? digital->m_fRate : 0.0f;
  return double(rate) * 1000.0;
}

float CPort::EngineRateKHz() const {
  float rate = m_fRate;
  if (!m_pBoard) return rate;
  for (int c = 0; c < m_pBoard->GetChannelCount(); ++c) {
    const AChannel* digital = m_pBoard->GetChannel(c);
    // (number % 1000 - 1) / 16 maps a line to its port: 1017 gives 16 / 16, port 1; the last
    // matching input wins.
    if (digital->m_nAnalog || !digital->m_nInput || (digital->m_nNumber % 1000 - 1) / 16 != m_nIndex) continue;
    rate = digital->m_fRate;
  }
  return rate;
}

bool CPort::KeepsItem(const SMapWords& item) {
  const int64_t stamp = maprec::ReadPortItem(item).timeStamp;
  if (m_trusted.Refuses(stamp, stamp)) {
    if (m_pBoard) ++m_pBoard->Context().itemsOutsideSpan;
    return false;
  }
  if (!m_pBoard) return true;
  SRecordingContext& context = m_pBoard->Context();
  const double perSecond = StampsPerSecond();
  // perSecond above 0 guards the division; one stamp's length is the tolerance.
  const bool ahead = perSecond > 0.0 && context.IsAheadOfData(double(stamp) / perSecond, 1.0 / perSecond);
  if (m_events.Keeps(stamp, ahead, [&] {
        return context.lookAhead ? context.lookAhead->FollowingEvents(*m_pBoard, int16_t(m_nCode), true, 1)
                                 : std::vector<int64_t>();
      }))
    return true;
  ++context.itemsColliding;
  return false;
}
