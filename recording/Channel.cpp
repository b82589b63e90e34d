#include "recording/Channel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "recording/Board.h"
#include "recording/BoardBlockItems.h"
#include "recording/ContinAnalog.h"
#include "recording/Group.h"

AChannel::AChannel(int16_t number, CBoard* board) : m_nNumber(number), m_pBoard(board) {}

AChannel::~AChannel() {
  if (m_pSubGroup) m_pSubGroup->ForgetChannel(this);
}

int AChannel::IsKind(const char* name) const {
  return name && std::strcmp(name, GetKindName()) == 0 ? 1 : 0;
}

SRecordingContext* AChannel::Context() const { return m_pBoard ? &m_pBoard->Context() : nullptr; }

const SExportOptions& AChannel::ExportOptions() const {
  static const SExportOptions kDefaults;
  return m_pBoard ? m_pBoard->Context().ExportOptions() : kDefaults;
}

int16_t AChannel::AppVersion() const { return m_pBoard ? m_pBoard->Context().appVersion : 0; }

int AChannel::MapFormat() const { return m_pBoard ? m_pBoard->m_nMapFormat : 3; }

AChanAnalog::AChanAnalog(int16_t number, CBoard* board, int mode) : AChannel(number, board), m_nMode(mode) {}

double AChanAnalog::GetBitResolution() const {
  if (m_fAmplitude > 5.0f) return m_fAmplitude;
  const SRecordingContext* context = Context();
  if (context && context->recordingProgram == "Ostra") return 152.587890625;
  return 38.14697265625;
}

void AChanAnalog::ReadAnalogFields(const maprec::SMapChannel& r) {
  m_nAnalog = r.analog;
  m_nInput = r.input;
  m_nNumber = static_cast<int16_t>(r.number);
  m_nSpikeColor = r.spikeColor;
  m_nMode = r.mode;
  m_fAmplitude = r.amplitude;
  m_fRate = m_fExportRate = r.rateKHz;
  m_uItemLength = r.itemLength;
  m_sName = r.name;
}

void AChanAnalog::ReadGain(const maprec::SMapChannel& r) {
  if (r.hasGain)
    m_fGain = r.gain;
  else
    m_nAutoScale = r.autoScale;
}

namespace {

// Window x rate in single precision, held to 0 .. 32767 so that callers can
// truncate it safely.
float BoundedSamples(float ms, float rateKHz) {
  const float samples = ms * rateKHz;
  if (!(samples > 0.0f)) return 0.0f;  // also NaN
  return samples > 32767.0f ? 32767.0f : samples;
}

}  // namespace

int WindowSampleCount(float ms, float rateKHz) { return static_cast<int>(BoundedSamples(ms, rateKHz)); }

AChannelSpike::AChannelSpike(int16_t number, CBoard* board, int mode, float preMs, float postMs)
    : AChanAnalog(number, board, mode), m_fPreWindow(preMs), m_fPostWindow(postMs) {
  ComputeBoardSamples();
}

float AChannelSpike::GetPreTriggerSamples() const { return BoundedSamples(m_fPreWindow, m_fRate); }

float AChannelSpike::GetPostTriggerSamples() const { return BoundedSamples(m_fPostWindow, m_fRate); }

int AChannelSpike::GetPreTriggerCount() const { return WindowSampleCount(m_fPreWindow, m_fRate); }

int AChannelSpike::GetPostTriggerCount() const { return WindowSampleCount(m_fPostWindow, m_fRate); }

int AChannelSpike::GetItemLength() const { return GetPreTriggerCount() + GetPostTriggerCount() + 2; }

void AChannelSpike::ComputeBoardSamples() {
  const float boardRate = m_pBoard ? m_pBoard->m_fBoardRate : 1.0f;
  m_nPreBoardSamples = static_cast<int16_t>(WindowSampleCount(m_fPreWindow, boardRate));
  m_nPostBoardSamples = static_cast<int16_t>(WindowSampleCount(m_fPostWindow, boardRate));
}

void AChannelSpike::SetPreWindow(float ms) {
  m_fPreWindow = ms;
  ComputeBoardSamples();
}

void AChannelSpike::SetPostWindow(float ms) {
  m_fPostWindow = ms;
  ComputeBoardSamples();
}

void AChannelSpike::ReadWindows(const maprec::SMapChannel& r) {
  m_uPairing = r.pairing;
  m_fPreWindow = r.preWindowMs;
  m_fPostWindow = r.postWindowMs;
}

int64_t AChannel::ItemFirstSample(const SMapWords& item) const {
  if (IsAnalog()) return int64_t(maprec::AnalogItemTimeStamp(item)) - GetPreTriggerCount();
  return item.count >= 2 ? int64_t(item.U32(0)) : 0;
}

bool AChannel::IsOutsideTrustedStamps(const SMapWords& item) const {
  if (item.count < 2) return false;
  const int64_t first = ItemFirstSample(item);
  const int64_t last = IsAnalog() ? first + std::max<int64_t>(int64_t(item.count) - 3, 0) : first;
  return m_trusted.Excludes(first, last);
}

bool AChannel::HasDamagedStamp(const SMapWords& item) const {
  if (item.count < 2) return false;
  // Old files' continuous blocks are placed by the running index, not by stamps.
  const CContinAnalog* continuous = AsContinuous();
  if (continuous && !continuous->HasTimeStampedItems()) return false;
  return IsOutsideTrustedSpan(item) || (IsAnalog() && ItemFirstSample(item) < 0);
}

bool AChannel::ContinuousItemSamples(const SMapWords& item, SItemSamples& samples) const {
  const CContinAnalog* continuous = AsContinuous();
  if (!continuous || !continuous->HasTimeStampedItems() || item.count < 2) return false;
  const int64_t count = continuous->m_nInterleave == 1 ? (int64_t(item.count) - 2) / 2 : int64_t(item.count) - 2;
  if (count <= 0) return false;
  samples.first = ItemFirstSample(item);
  samples.last = samples.first + count - 1;
  return true;
}

bool AChannel::IsAheadOfSequence(const SItemSamples& item) {
  SRecordingContext* context = Context();
  if (!context || !context->lookAhead) return false;
  if (m_nSequenceEnd < 0) {
    // The channel's first block: its stamp made up, by the blocks of its
    // channel after it (looked at further only when the next one begins
    // before its end).
    const std::vector<SItemSamples> next = context->lookAhead->FollowingItems(*this, 1);
    if (next.empty() || next[0].first > item.last) return false;
    return FirstBlockStampMadeUp(item, context->lookAhead->FollowingItems(*this, kEveryFollowingItem));
  }
  // One that goes on where the previous ended, and one that goes back (the
  // claims decide), are in sequence.
  if (item.first <= m_nSequenceEnd + 1) return false;
  const std::vector<SItemSamples> next = context->lookAhead->FollowingItems(*this, 2);
  // The next block goes on after the sequence, inside the gap the item
  // leaves or on the item's own samples...
  if (next.empty() || next[0].first <= m_nSequenceEnd || next[0].first > item.last) return false;
  // ...and the one after it continues that block, or stays below the item too.
  return next.size() < 2 || next[1].first == next[0].last + 1 || next[1].first < item.first;
}

bool AChannel::IsBehindSequence(const SItemSamples& item) {
  SRecordingContext* context = Context();
  IItemLookAhead* lookAhead = context ? context->lookAhead : nullptr;
  if (m_nSequenceEnd < 0) {
    // The channel's first block: one wholly before the recording's start
    // that its channel's next block does not continue was stamped back.
    if (!m_trusted.Precedes(item.last) || !lookAhead) return false;
    const std::vector<SItemSamples> next = lookAhead->FollowingItems(*this, 1);
    return !next.empty() && next[0].first > item.last + 1;
  }
  // It begins on or before samples the sequence has passed. When the next
  // block stays below the sequence too, the block kept last was the one
  // stamped ahead (a first block): the sequence goes on from this one.
  // Without a look further the claims decide.
  if (item.first > m_nSequenceEnd || !lookAhead) return false;
  const std::vector<SItemSamples> next = lookAhead->FollowingItems(*this, 1);
  return next.empty() || next[0].first > m_nSequenceEnd;
}

bool AChannel::KeepsEvent(int64_t stamp) {
  SRecordingContext* context = Context();
  const double perSecond = double(m_fRate) * 1000.0;
  const bool ahead = context && perSecond > 0.0 && context->IsAheadOfData(double(stamp) / perSecond, 1.0 / perSecond);
  return m_events.Keeps(stamp, ahead, [&] {
    return context && context->lookAhead && GetBoard()
               ? context->lookAhead->FollowingEvents(*GetBoard(), m_nNumber, false, 1)
               : std::vector<int64_t>();
  });
}

bool AChannel::KeepsItem(const SMapWords& item) {
  if (HasDamagedStamp(item)) {
    if (SRecordingContext* context = Context()) ++context->itemsOutsideSpan;
    return false;
  }
  if (!IsAnalog()) {
    if (item.count < 3 || KeepsEvent(int64_t(item.U32(0)))) return true;
    if (SRecordingContext* context = Context()) ++context->itemsColliding;
    return false;
  }
  SItemSamples samples;
  if (!ContinuousItemSamples(item, samples)) return true;
  if (!IsAheadOfSequence(samples) && !IsBehindSequence(samples) && m_claims.Claim(samples.first, samples.last)) {
    m_nSequenceEnd = samples.last;
    const double perSecond = double(m_fRate) * 1000.0;
    if (SRecordingContext* context = Context(); context && perSecond > 0.0)
      context->NoteContinuousData(double(samples.last) / perSecond, double(samples.last - samples.first + 1) / perSecond);
    return true;
  }
  if (SRecordingContext* context = Context()) ++context->itemsColliding;
  return false;
}
