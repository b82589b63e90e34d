// Collecting the samples and spikes of a MATLAB export.

#include <algorithm>
#include <cmath>
#include <vector>

#include "recording/Board.h"
#include "recording/ChanDigital.h"
#include "recording/ChannelLevel.h"
#include "recording/ContinAnalog.h"
#include "recording/SetBoards.h"

namespace {

// Samples of an item (the words before the time stamp), every step-th from
// first, read where they lie. The caller has checked that n of them fit.
SWordSamples ItemSamples(const SMapWords& item, int first = 0, int step = 1) { return {item.bytes, first, step}; }

// The paired continuous channel that receives a carrier's odd words, when it
// exists on the board.
CContinAnalog* PartnerOf(AChannel& channel) {
  // Only a continuous channel with interleave 1 that sits on a board can have a partner; anything
  // else gives null.
  const CContinAnalog* contin = channel.AsContinuous();
  if (!contin || contin->m_nInterleave != 1 || !channel.GetBoard()) return nullptr;
  AChannel* partner = channel.GetBoard()->FindChannel(static_cast<int16_t>(contin->m_uPartner));
  // A partner number that points back at the channel itself is refused, so BeginExport does not
  // call itself without end and AddExportBlock does not fill the same series twice.
  if (!partner || partner == &channel) return nullptr;
  return partner->AsContinuous();
}

// Rates are in kHz; NaN, infinity, zero and negative rates are all unusable, so callers never
// divide by them.
bool UsableRate(float rateKHz) { return std::isfinite(rateKHz) && rateKHz > 0.0f; }

}  // namespace

// The start always becomes the channel's first time, but the end changes only when a last time is
// known (non-negative).
void AChanAnalog::ExportWindow(double& start, double& end, const CSetBoards& boards) const {
  if (!boards.m_bPerChannelExportWindow) return;
  start = m_dFirstTime;
  if (m_dLastTime >= 0.0) end = m_dLastTime;
}

bool AChanAnalog::BeginExport(double start, double end, CSetBoards& boards, const FShowUserMessage& show) {
  bool ok = true;
  // Reset even for unselected channels, so every export pass places old-file blocks from running
  // index 0 with no erase intervals left over.
  if (CContinAnalog* contin = AsContinuous()) contin->RestartOldBlocks();
  if (m_bSelected) {
    m_pSeries = std::make_unique<CTimeSeriesInt16>();
    m_pSeries->SetArena(boards.ExportArena());
    ExportWindow(start, end, boards);
    // -1 marks an empty span; the first WidenExportSpan call sets both ends.
    m_dExportBegin = m_dExportEnd = -1.0;
    int64_t length = 0;
    double period = 1.0;
    if (UsableRate(m_fExportRate)) {
      period = 1.0 / (double(m_fExportRate) * 1000.0);
      // Both ends of the window count, and the small subtraction absorbs rounding noise: a 1 s
      // window at 1 kHz gives (1 + 0.001 - 0.0000001) / 0.001 = 1000.9999, truncated to 1000, plus
      // 1 = 1001 samples. A negative result leaves the length 0, and huge ones are capped at
      // INT64_MAX / 2.
      const double samples = std::trunc((end - start + period - period / 10000.0) / period) + 1.0;
      if (samples >= 0.0) length = samples > double(INT64_MAX / 2) ? INT64_MAX / 2 : int64_t(samples);
    }
    // With an unusable export rate the series is set up with period 1 and length 0; a failed Init
    // is both shown and returned.
    ok = m_pSeries->Init(0.0, period, length, CTimeSeriesInt16::eContiguous, 0);
    if (!ok) show(CTimeSeriesInt16::MemoryErrorMessage());
  }
  // The partner's failure is shown but leaves this channel's result alone.
  if (CContinAnalog* partner = PartnerOf(*this); partner && partner->m_bSelected)
    partner->BeginExport(start, end, boards, show);
  // Only this channel's Init result is returned.
  return ok;
}

bool AChanAnalog::ExportBlockTime(const SMapWords& item, int itemLength, int samples, double start, double end,
                                  double& time) {
  // The time stamp is the 32-bit value in the item's last two words; callers have already made
  // sure the item has at least two.
  const uint32_t t = item.U32(uint32_t(std::max(itemLength - 2, 0)));
  // The last time stamp is recorded before the rate and window checks, so it is updated even for
  // blocks that are then dropped.
  if (SRecordingContext* context = Context()) context->lastTimeStamp = t;
  if (!UsableRate(m_fRate)) return false;
  const double rate = double(m_fRate) * 1000.0;
  const int pre = GetPreTriggerCount();
  // The stamp marks the trigger sample, so the block starts pre-trigger samples earlier: a stamp
  // of 1000 at 10 kHz with 100 pre-trigger samples gives (1000 - 100) / 10000 = 0.09 s.
  time = (double(t) - pre) / rate;
  // Blocks that overlap the window, one that starts on its last sample included.
  return time + samples / rate > start && time <= end + 0.5 / rate;
}

void AChanAnalog::WidenExportSpan(double time, double endTime) {
  time = std::max(time, 0.0);  // a spike that begins before sample 0 is cut there
  // A negative begin or end means the span is still empty, so whatever is passed is taken.
  if (time < m_dExportBegin || m_dExportBegin < 0.0) m_dExportBegin = time;
  if (endTime > m_dExportEnd || m_dExportEnd < 0.0) m_dExportEnd = endTime;
}

// The start and end of the window an item is placed in: the board set's, or
// with the per-channel window the channel's own where it starts later.
static void OwnWindow(const AChannel& channel, const CSetBoards& boards, double& start, double& end) {
  // Narrows the window only when the channel starts later than the given start; the end is
  // narrowed only in that case and only when the channel has a known last time.
  if (boards.m_bPerChannelExportWindow && start < channel.m_dFirstTime) {
    start = channel.m_dFirstTime;
    if (channel.m_dLastTime >= 0.0 && channel.m_dLastTime < end) end = channel.m_dLastTime;
  }
}

void AChanAnalog::AddOldExportBlock(CContinAnalog& channel, const SMapWords& block, double start, double end) {
  if (!UsableRate(m_fRate)) return;
  const double rate = double(m_fRate) * 1000.0;
  // Old blocks are placed by the running sample index instead of a stamp; taking the pieces moves
  // that index on and may use up an erase interval.
  const CContinAnalog::SOldBlockPieces pieces = channel.TakeOldBlockPieces(block.count);
  for (int i = 0; i < pieces.pieces; ++i) {
    // In old files the running sample index of the piece stands in the place of the time stamp.
    if (SRecordingContext* context = Context()) context->lastTimeStamp = pieces.index[i];
    const int n = static_cast<int>(pieces.count[i]);
    const double time = double(pieces.index[i]) / rate;
    // Same overlap test as ExportBlockTime; empty pieces are skipped.
    if (n == 0 || !(time + n / rate > start && time <= end + 0.5 / rate)) continue;
    // first picks where the piece starts inside the block, so the samples after an erase interval
    // are read from the right offset.
    if (m_pSeries) m_pSeries->AddBlock(time - start, 1.0 / rate, n, ItemSamples(block, int(pieces.first[i])));
    WidenExportSpan(time, time + n / rate);
  }
}

void AChanAnalog::AddExportBlock(const SMapWords& item, int itemLength, double start, double end, CSetBoards& boards,
                                 int /*unit*/) {
  if (!m_bSelected) return;
  // The given length is never trusted beyond the words the item actually holds.
  itemLength = std::min<int>(itemLength, int(item.count));
  // Without two words there is no time stamp to place the block by.
  if (itemLength < 2) return;
  OwnWindow(*this, boards, start, end);
  if (CContinAnalog* old = AsContinuous(); old && !old->HasTimeStampedItems()) {
    // The item is passed on with its count trimmed to the checked length.
    AddOldExportBlock(*old, SMapWords{item.bytes, uint32_t(itemLength)}, start, end);
    return;
  }
  CContinAnalog* partner = PartnerOf(*this);
  const CContinAnalog* contin = AsContinuous();
  const bool carrier = contin && contin->m_nInterleave == 1;
  // A carrier's samples are interleaved with its partner's: an item of 202 words gives (202 - 2) /
  // 2 = 100 samples each, words 0, 2, … 198 for the carrier and 1, 3, … 199 for the partner.
  const int n = carrier ? (itemLength - 2) / 2 : itemLength - 2;
  double time = 0.0;
  if (!ExportBlockTime(item, itemLength, n, start, end, time)) return;
  // The rate is usable here because ExportBlockTime returned true.
  const double period = 1.0 / (double(m_fRate) * 1000.0);
  const double endTime = time + n * period;
  if (m_pSeries) m_pSeries->AddBlock(time - start, period, n, ItemSamples(item, 0, carrier ? 2 : 1));
  WidenExportSpan(time, endTime);
  if (partner && partner->m_bSelected) {
    if (partner->m_pSeries) partner->m_pSeries->AddBlock(time - start, period, n, ItemSamples(item, 1, 2));
    // The partner's span is copied from this channel's, so both report the same exported span.
    partner->m_dExportBegin = m_dExportBegin;
    partner->m_dExportEnd = m_dExportEnd;
  }
}

bool CChannelLevel::BeginExport(double start, double end, CSetBoards& boards, const FShowUserMessage& show) {
  if (!m_bSelected) return true;
  m_pSeries = std::make_unique<CTimeSeriesInt16>();
  ExportWindow(start, end, boards);
  m_dExportBegin = m_dExportEnd = -1.0;
  double period = 1.0;
  int64_t length = 0;
  if (UsableRate(m_fExportRate)) {
    period = 1.0 / (double(m_fExportRate) * 1000.0);
    // Unlike the continuous length, this one rounds up and does not add the end sample: 1 s at 1
    // kHz gives 1000 samples.
    const double samples = std::ceil((end - start) / period);
    if (samples > 0.0) length = samples > double(INT64_MAX / 2) ? INT64_MAX / 2 : int64_t(samples);
  }
  // Room for every block plus 300 spare; the clamp keeps the sum from overflowing int.
  const int capacity = std::clamp(m_nBlockCount, 0, INT32_MAX - 300) + 300;
  const bool ok = m_pSeries->Init(0.0, period, length, CTimeSeriesInt16::eSegmented, capacity,
                                  std::max(GetItemLength() - 2, 0));
  if (!ok) show(CTimeSeriesInt16::MemoryErrorMessage());
  const double seconds = std::ceil(end - start);
  // 100 spike times per second of window, with the seconds capped at 2e7 so the product fits an
  // int: 2.3 s rounds up to 3 and gives 300.
  m_nUnitCapacity = seconds > 0.0 ? int(std::min(seconds, 2e7) * 100) : 0;
  for (int unit = 0; unit < 9; ++unit) {
    // Swapping with an empty vector frees each of the nine units' storage, not just its contents.
    std::vector<int32_t>().swap(m_apUnitTimes[size_t(unit)]);
    m_anUnitCounts[size_t(unit)] = 0;
  }
  return ok;
}

void CChannelLevel::AddExportBlock(const SMapWords& item, int itemLength, double start, double end,
                                   CSetBoards& boards, int unit) {
  if (!m_bSelected) return;
  itemLength = std::min<int>(itemLength, int(item.count));
  if (itemLength < 2) return;
  OwnWindow(*this, boards, start, end);
  const int n = itemLength - 2;
  double time = 0.0;
  if (!ExportBlockTime(item, itemLength, n, start, end, time)) return;
  const double rate = double(m_fRate) * 1000.0;
  if (m_pSeries) m_pSeries->AddBlock(time - start, 1.0 / rate, n, ItemSamples(item));
  // Spikes of board data blocks carry no unit: they were detected by the
  // level and matched to no template, so they belong to the level unit.
  if (unit == -1) unit = 0;
  if (unit >= 0 && unit <= 8) {
    // The capacity doubles whenever a unit's count reaches it, stops at INT32_MAX, and starts at
    // 100 when it was 0.
    if (m_anUnitCounts[size_t(unit)] >= m_nUnitCapacity)
      m_nUnitCapacity = m_nUnitCapacity > 0 ? std::min<int64_t>(2 * int64_t(m_nUnitCapacity), INT32_MAX) : 100;
    // The spike's position in samples from the window start, rounded, then clamped into the 32-bit
    // range it is stored in.
    const int64_t position = RoundIndex(rate * (time - start));
    m_apUnitTimes[size_t(unit)].push_back(static_cast<int32_t>(std::clamp<int64_t>(position, INT32_MIN, INT32_MAX)));
    // The count always mirrors the vector's size.
    m_anUnitCounts[size_t(unit)] = static_cast<int>(m_apUnitTimes[size_t(unit)].size());
  }
  WidenExportSpan(time, time + n / rate);
}

bool CChanDigital::BeginExport(double /*start*/, double /*end*/, CSetBoards& /*boards*/,
                               const FShowUserMessage& /*show*/) {
  // Only selected channels are reset; the result is always true.
  if (m_bSelected) {
    m_dExportBegin = m_dExportEnd = -1.0;
    m_aUp.clear();
    m_aDown.clear();
  }
  return true;
}

void CChanDigital::AddExportBlock(const SMapWords& item, int /*itemLength*/, double start, double end,
                                  CSetBoards& boards, int /*unit*/) {
  // At least three words are needed: the stamp in words 0 and 1 and the level word 2.
  if (!m_bSelected || item.count < 3 || !UsableRate(m_fRate)) return;
  const double time = double(item.U32(0)) / (double(m_fRate) * 1000.0);
  OwnWindow(*this, boards, start, end);
  // Events outside the window, both ends included, are dropped.
  if (!(start <= time && time <= end)) return;
  // The event's index on the export-rate grid: 0.0125 s after the start at 2 kHz gives 0.0125 ×
  // 1000 × 2 = 25.
  const int64_t index = RoundIndex((time - start) * 1000.0 * double(m_fExportRate));
  // The span covers the whole window rather than the events' times, and is reset whenever it lies
  // outside the current window.
  if (m_dExportBegin < 0.0 || m_dExportBegin < start || m_dExportBegin > end) m_dExportBegin = start;
  if (m_dExportEnd < 0.0 || m_dExportEnd < start || m_dExportEnd > end) m_dExportEnd = end;
  // A nonzero level word makes the event a rising edge, zero a falling one; the index is clamped
  // into the unsigned 32-bit range it is stored in.
  const uint32_t stored = static_cast<uint32_t>(std::clamp<int64_t>(index, 0, UINT32_MAX));
  (item.U16(2) != 0 ? m_aUp : m_aDown).push_back(stored);
}
