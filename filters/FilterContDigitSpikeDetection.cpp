/*
 * Cuts fixed-length segments out of continuous channels at the times that digital channels mark,
 * and writes each segment as a spike data record tagged with its unit. Definitions of listed
 * digital channels store their rates and register unit names with the fifo of the entry's source
 * channel. Their data records become triggers when their first value is 1. Continuous data is
 * split into blocks of at most B samples. Each block goes into the channel's ring and then retries
 * every pending trigger. Process then writes one statistics record per channel, and the free
 * functions check an entry's times once they are turned into samples.
 */
#include "filters/FilterContDigitSpikeDetection.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include "platform/LeBytes.h"
#include "recording/NumericHelpers.h"

// Entries are searched in order and each digital list is clamped to 0..13 entries, so a negative
// count matches nothing. The position is written only when a match is found.
const SContDigitChannelOptions* CFilterContDigitSpikeDetectionParams::FindDigitalChannel(uint16_t channel,
                                                                                        int& position) const {
  for (const SContDigitChannelOptions& e : Channels()) {
    const int count = std::clamp(e.digitalCount, 0, SContDigitChannelOptions::kMaxUnits);
    for (int j = 0; j < count; ++j) {
      if (e.digital[j] == channel) {
        position = j;
        return &e;
      }
    }
  }
  return nullptr;
}

// The ring holds blocks of blockSamples within bufferSamples. m_segment is sized once here to
// segmentSamples, because Cut copies every segment into it.
int CChannelContDigitDetectionFifo::Init(const AParams* params) {
  if (params == nullptr) return eNullPointer;
  if (params->GetType() != eParamsContDigitSpikeDetection) return eInvalidType;
  m_params = *static_cast<const CChannelContDigitDetectionParams*>(params);
  const int ring = CreateRing(m_params.blockSamples, m_params.bufferSamples);
  if (ring != eOK) return ring;
  m_segment.resize(m_params.segmentSamples);
  return eOK;
}

// Pending triggers are dropped, so a cut still waiting from the previous recording never happens.
// Unit names and match counts are not touched here.
void CChannelContDigitDetectionFifo::Reset() {
  CFifo::Reset();
  m_triggers.clear();
  // The next recording's positions start again: segments of this one must
  // not count as overlapping them.
  m_cutRanges.clear();
  m_uReceived = 0;
}

// Counters live at indices 1..13, and the k-th name registered owns index k, which is zeroed as it
// is added.
void CChannelContDigitDetectionFifo::RegisterUnit(const std::string& name) {
  if (m_unitNames.size() >= SContDigitChannelOptions::kMaxUnits) return;
  m_unitNames.push_back(name.substr(0, 127));
  m_matches[m_unitNames.size()] = 0;
}

// At most 1000 triggers wait; when the queue is full, the oldest is dropped to make room.
void CChannelContDigitDetectionFifo::AddTrigger(double time, uint16_t unit) {
  if (m_triggers.size() >= kTriggerCapacity) m_triggers.pop_front();
  m_triggers.push_back({time, 1, unit, 0});
}

// A block is dropped whole when the ring has no storage, the block is empty, or the block is
// larger than the room left. The continuous copy is written before any segment cut from the same
// block.
void CChannelContDigitDetectionFifo::AddBlock(CFilter& stage, const int16_t* samples, uint32_t n,
                                              uint32_t timeStamp, uint16_t overflows) {
  if (!HasStorage() || n == 0 || n > GetRoom()) return;
  m_uReceived += n;
  PushBlock(samples, n, timeStamp, overflows);
  if (m_params.writeContinuous) WriteBlockOn(stage, m_params.sourceChannel, samples, n, timeStamp, overflows);
  RunCutter(stage);
}

// Each trigger time is turned into a 64-bit sample position at the continuous rate. The unit's
// offset is then added: units 1 to 3 use t1 to t3, and every other unit uses l. For example, a
// trigger at 0.5 s at 20000 Hz with t1 = -20 asks unit 1 for a segment starting near sample 9980.
void CChannelContDigitDetectionFifo::RunCutter(CFilter& stage) {
  // Handled triggers leave; so do triggers whose window has left the ring.
  // Triggers whose window may still arrive wait, whatever later triggers do.
  std::deque<STriggerEvent> waiting;
  for (STriggerEvent& t : m_triggers) {
    uint16_t wraps = 0;
    uint32_t low = 0;
    TimeToSplitSampleCount(wraps, low, t.time, m_params.samplingRate);
    const int64_t position = JoinSampleCount(wraps, low);
    const int32_t offset = t.unit == 1   ? m_params.t1
                           : t.unit == 2 ? m_params.t2
                           : t.unit == 3 ? m_params.t3
                                         : m_params.l;
    if (Cut(stage, position + offset, t.unit) == ECut::Waiting) waiting.push_back(t);
  }
  // The surviving triggers keep their arrival order.
  m_triggers.swap(waiting);
}

// first and end are absolute sample counts, and end is exclusive. A segment below 0, or one ending
// beyond a 32-bit count, can never be cut and is lost.
CChannelContDigitDetectionFifo::ECut CChannelContDigitDetectionFifo::Cut(CFilter& stage, int64_t first,
                                                                         uint16_t unit) {
  const int64_t end = first + m_params.segmentSamples;
  if (first < 0 || end > UINT32_MAX) return ECut::Lost;
  SFifoElement oldest, newest;
  // An empty ring means nothing has arrived yet, so the trigger waits.
  if (!GetElement(0, oldest) || !GetElement(GetCount() - 1, newest)) return ECut::Waiting;
  if (first < oldest.timeStamp) return ECut::Lost;  // left the ring
  // The trigger waits until the newest block ends after the segment's end. For example, with N =
  // 100 from 9980, end is 10080; a newest block at 10000 with 80 samples ends at 10080, so the cut
  // waits for the next block.
  if (end >= static_cast<int64_t>(newest.timeStamp) + newest.count) return ECut::Waiting;
  const uint32_t n = m_params.segmentSamples;
  if (!CopyRange(static_cast<uint32_t>(first), n, m_segment.data())) return ECut::Lost;

  // The comparison is inclusive, so a segment that only touches a remembered one also counts as
  // overlapping. It is then handled without being written or counted. Only the last 100 cut ranges
  // are remembered.
  if (!m_params.keepOverlap) {
    for (const SCutRange& r : m_cutRanges)
      if (r.first <= end && first <= r.end) return ECut::Handled;
    if (m_cutRanges.size() >= kCutRangeCapacity) m_cutRanges.pop_front();
    m_cutRanges.push_back({first, end});
  }
  // The segment's start goes into the header split into its low 32 bits and a wrap count, with the
  // unit number in the unit byte.
  uint8_t header[piperec::kDataHeaderSize];
  uint16_t wraps = 0;
  uint32_t low = 0;
  SplitSampleCount(first, wraps, low);
  piperec::WriteDataHeader(header, {m_params.spikeChannel, static_cast<uint8_t>(unit), low, wraps}, n);
  stage.WriteRecordWithData(header, m_segment.data(), n);
  if (unit <= SContDigitChannelOptions::kMaxUnits) ++m_matches[unit];
  ++m_nDetectionCount;
  return ECut::Handled;
}

// The total sums only the registered units. For example, units a and b with 3 and 4 matches give
// "Channel=X&Potential Spike=7&Matched As a=3&Matched As b=4&Potential Unsorted Spikes=0".
std::string CChannelContDigitDetectionFifo::StatisticsText() const {
  int total = 0;
  for (size_t k = 1; k <= m_unitNames.size(); ++k) total += m_matches[k];
  std::string text = "Channel=" + m_strName + "&Potential Spike=" + std::to_string(total) + "&";
  for (size_t k = 0; k < m_unitNames.size(); ++k)
    text += "Matched As " + m_unitNames[k] + "=" + std::to_string(m_matches[k + 1]) + "&";
  return text + "Potential Unsorted Spikes=0";
}

int CFilterContDigitSpikeDetection::Init(AParams* params) {
  ClearError();
  if (params == nullptr) return Fail(eNullPointer);
  if (params->GetType() != eParamsContDigitSpikeDetection) return Fail(eInvalidType);
  m_params.Copy(*static_cast<CFilterContDigitSpikeDetectionParams*>(params));
  SetChannelCapacity(m_params.GetChannelCapacity());
  return eOK;
}

// Statistics records are written on every call, after the base processing, one per channel.
// Writing stops at the first refused record.
int CFilterContDigitSpikeDetection::Process() {
  const int rc = CFilter::Process();
  for (int i = 0; i < GetFifoCount(); ++i) {
    const auto* fifo = static_cast<const CChannelContDigitDetectionFifo*>(GetFifoAt(i));
    piperec::BuildStatisticsRecord(m_statistics, fifo->StatisticsText(), kRecordBufferSize);
    if (WriteRecord(m_statistics.data()) != eOK) break;
  }
  // A drained input has had its output committed; the statistics follow it.
  if (rc == eEmptyPipe && m_pOutputBlock != nullptr) FlushOutput();
  return rc;
}

// Samples are two bytes each, so a segment plus its data header must fit one record. The length
// must be 1..kMaxSegment samples and the ring depth 1..UINT32_MAX samples; otherwise the key of
// the failing time is returned.
const char* ContDigitSettingsProblem(const SContDigitChannelOptions& entry, double rate) {
  // A segment must fit one record and the ring must hold blocks.
  constexpr int64_t kMaxSegment = (piperec::kMaxRecordSize - piperec::kDataHeaderSize) / 2;
  const int64_t buffer = MsToSamples(entry.bufferMs, rate);
  const int64_t length = MsToSamples(entry.lengthMs, rate);
  if (length <= 0 || length > kMaxSegment) return "Length Time";
  if (buffer <= 0 || buffer > UINT32_MAX) return "Test Time";
  return nullptr;
}

// For example, a 10000-sample ring fed in blocks of 500 gives reachBack 9000 and maxLength 9500.
SContDigitReach ContDigitReach(int64_t bufferSamples, int64_t blockSamples) {
  // The ring holds whole blocks, at least bufferSamples of them (blocks of
  // any size up to blockSamples).
  return {bufferSamples - 2 * blockSamples, bufferSamples - blockSamples};
}

namespace {

// The offsets of the units an entry's digital channels give, with their keys.
template <typename Visit>
const char* FirstUnitOffset(const SContDigitChannelOptions& entry, Visit bad) {
  // Only units that the entry's digital channels give are checked, in the order T1, T2, T3, L.
  // Units beyond 4 all share L, so four checks cover every unit.
  const std::pair<float, const char*> offsets[] = {
      {entry.t1Ms, "T1"}, {entry.t2Ms, "T2"}, {entry.t3Ms, "T3"}, {entry.lMs, "L"}};
  const int units = std::clamp(entry.digitalCount, 0, SContDigitChannelOptions::kMaxUnits);
  for (int u = 0; u < units && u < 4; ++u)
    if (bad(offsets[u].first)) return offsets[u].second;
  return nullptr;
}

}  // namespace

// Offsets are stored as int32 in the channel parameters, so each one must fit that range in
// samples.
const char* ContDigitOffsetBeyondCount(const SContDigitChannelOptions& entry, double rate) {
  return FirstUnitOffset(entry, [rate](float ms) {
    const int64_t samples = MsToSamples(ms, rate);
    return samples < INT32_MIN || samples > INT32_MAX;
  });
}

// Only offsets that reach back further than reachBack are refused; positive offsets are not
// limited here.
const char* ContDigitReachProblem(const SContDigitChannelOptions& entry, double rate, int64_t blockSamples) {
  const SContDigitReach reach = ContDigitReach(MsToSamples(entry.bufferMs, rate), blockSamples);
  if (MsToSamples(entry.lengthMs, rate) > reach.maxLength) return "Length Time";
  return FirstUnitOffset(entry, [&](float ms) { return MsToSamples(ms, rate) < -reach.reachBack; });
}

int CFilterContDigitSpikeDetection::CreateChannel(const SDetectionChannelOptions& common, const uint8_t* definition,
                                                  piperec::Bytes& spikeDefinition,
                                                  std::unique_ptr<CChannelDetectionFifo>& fifo) {
  // The rate comes from the source channel's definition and the block size from its continuous
  // tail, so every sample count below is at that channel's rate.
  const SContDigitChannelOptions& entry = *m_params.FindChannel(common.sourceChannel);
  const double rate = piperec::ReadDefinitionHead(definition).samplingRate;
  const piperec::SContinuousTail source = piperec::ReadContinuousTail(definition);
  CChannelContDigitDetectionParams p;
  p.sourceChannel = entry.sourceChannel;
  p.spikeChannel = entry.spikeChannel;
  p.writeContinuous = entry.writeContinuous;
  p.samplingRate = rate;
  p.blockSamples = source.blockSize;
  const int64_t buffer = MsToSamples(entry.bufferMs, rate);
  const int64_t length = MsToSamples(entry.lengthMs, rate);
  // The narrowing casts below depend on these checks: the buffer and length fit uint32, and every
  // offset fits int32.
  if (p.blockSamples == 0 || ContDigitSettingsProblem(entry, rate) != nullptr ||
      ContDigitOffsetBeyondCount(entry, rate) != nullptr)
    return eIllegalValues;
  p.bufferSamples = static_cast<uint32_t>(buffer);
  p.segmentSamples = static_cast<uint32_t>(length);
  p.t1 = static_cast<int32_t>(MsToSamples(entry.t1Ms, rate));
  p.t2 = static_cast<int32_t>(MsToSamples(entry.t2Ms, rate));
  p.t3 = static_cast<int32_t>(MsToSamples(entry.t3Ms, rate));
  p.l = static_cast<int32_t>(MsToSamples(entry.lMs, rate));
  p.keepOverlap = entry.keepOverlap;

  auto made = std::make_unique<CChannelContDigitDetectionFifo>();
  const int rc = made->Init(&p);
  if (rc != eOK) return rc;
  // The spike channel is defined as a level channel whose block is the whole segment and whose
  // post time is the segment length.
  piperec::SLevelTail tail;
  tail.blockSize = static_cast<uint16_t>(length);
  tail.postTime = entry.lengthMs;
  tail.bitResolution = source.bitResolution;
  tail.gain = source.gain;
  BuildSpikeDefinition(spikeDefinition, entry, definition, tail);
  // The fifo takes the spike definition's name, which is the name the statistics text shows.
  made->SetName(piperec::ReadDefinitionHead(spikeDefinition.data()).name);
  fifo = std::move(made);
  return eOK;
}

void CFilterContDigitSpikeDetection::AddChannelData(CChannelDetectionFifo& fifo, const int16_t* samples, uint32_t n,
                                                    uint32_t timeStamp, uint16_t overflows) {
  auto& channel = static_cast<CChannelContDigitDetectionFifo&>(fifo);
  const uint32_t b = channel.GetChannelParams().blockSamples;
  // AddBlock refuses blocks larger than B, so the incoming run is cut into pieces of at most B
  // samples, each with its own time stamp.
  ForEachBlock(b, samples, n, timeStamp, [&](const int16_t* piece, uint32_t count, uint32_t at) {
    channel.AddBlock(*this, piece, count, at, overflows);
  });
}

CChannelContDigitDetectionFifo* CFilterContDigitSpikeDetection::FifoOfDigital(uint16_t channel, int& position) {
  const SContDigitChannelOptions* entry = m_params.FindDigitalChannel(channel, position);
  if (entry == nullptr) return nullptr;
  return static_cast<CChannelContDigitDetectionFifo*>(FindFifo(entry->sourceChannel));
}

// Only digital channels that some entry lists are remembered. Their rate is needed later to turn
// record time stamps into seconds.
void CFilterContDigitSpikeDetection::OnDigitalDefinition(const uint8_t* definition) {
  const piperec::SDefinitionHeadRead head = piperec::ReadDefinitionHead(definition);
  int position = 0;
  if (m_params.FindDigitalChannel(head.number, position) == nullptr) return;
  m_digitalRates[head.number] = head.samplingRate;
  if (CChannelContDigitDetectionFifo* fifo = FifoOfDigital(head.number, position)) fifo->RegisterUnit(head.name);
}

// The trigger time uses the digital channel's overflow count and time stamp at the digital rate.
// RunCutter turns it back into samples at the continuous rate.
int CFilterContDigitSpikeDetection::OnOtherData() {
  const uint8_t* record = GetCurrentRecord();
  const piperec::SDataHeader header = piperec::ReadDataHeader(record);
  int position = 0;
  CChannelContDigitDetectionFifo* fifo = FifoOfDigital(header.number, position);
  const auto rate = m_digitalRates.find(header.number);
  // A digital record split across input blocks gives no trigger.
  if (fifo != nullptr && !m_bFragment && piperec::GetSampleCount(record) > 0 && rate != m_digitalRates.end() &&
      rate->second > 0 && le::GetI16(record, piperec::kDataHeaderSize) == 1) {
    fifo->AddTrigger(SampleCountToTime(header.overflows, header.timeStamp, rate->second),
                     static_cast<uint16_t>(position + 1));
  }
  return PassCurrentRecord();
}
