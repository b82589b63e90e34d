// The time range the writer engine runs over, taken while scanning and from
// the records a scan did not see.

#include <cstdint>

#include "app/SorvaleDoc.h"
#include "recording/Board.h"
#include "recording/Channel.h"
#include "recording/Port.h"

// ---- time range -------------------------------------------------------------

void CSorvaleDoc::TrackTimeRange(int16_t number, int32_t count, const uint8_t* block, const AChannel* walked) {
  if (m_fMaxRateKHz <= 0.0f || !m_pBoards || count < 2) return;
  // An item counts for the first channel of its number in the whole set: the
  // walked one when its board is the only one.
  const AChannel* channel = walked && m_pBoards->GetBoardCount() == 1 ? walked : m_pBoards->FindChannel(number);
  if (channel)
    m_timeRange.AddItem(*channel, count, block, m_fMaxRateKHz);
  else if (const CPort* port = m_pBoards->FindPort(number))
    m_timeRange.AddPortItem(*port, SMapWords{block, static_cast<uint32_t>(count)}, m_fMaxRateKHz);
}

void CSorvaleDoc::STimeRangeHook::OnChannelItem(const AChannel& channel, int16_t code, const SMapWords& words) {
  // Every item of the scan and of the conversion comes here.
  if (timeRange) {
    timeRange->AddItem(channel, static_cast<int32_t>(words.count), words.bytes, masterKHz);
    return;
  }
  doc.TrackTimeRange(code, static_cast<int32_t>(words.count), words.bytes, &channel);
}

void CSorvaleDoc::STimeRangeHook::OnPortItem(const CPort& port, const SMapWords& words) {
  // The writer engine writes a port's items as it does a digital channel's.
  if (doc.m_fMaxRateKHz > 0.0f) doc.m_timeRange.AddPortItem(port, words, doc.m_fMaxRateKHz);
}

void CSorvaleDoc::TrackStreamRecord(uint32_t timeStamp) {
  // The writer engine keeps a stream record at its stamp in its own clock;
  // one stamped outside the recording is damaged and widens no range.
  if (m_fMaxRateKHz <= 0.0f || !m_pBoards) return;
  if (m_pBoards->IsWithinTrustedSpan(double(timeStamp) / (double(m_fMaxRateKHz) * 1000.0)))
    m_timeRange.AddEngineStamp(timeStamp);
}

const CTimeRange& CSorvaleDoc::EngineTimeRange() {
  // A recording without data blocks gives an empty range: the engine starts and stops at 0.
  if (m_timeRange.Min() > m_timeRange.Max()) m_timeRange.Set(0, 0);
  return m_timeRange;
}
