/*
 * Tags spikes found offline with the unit of a matching online digital event. Definitions record
 * every channel's rate and build a segmented ring for each taggable spike channel and a digital
 * ring for each mapped digital channel. Each spike data record is held in its ring and compared
 * with the events already seen, and each new event is compared with the spikes already held; both
 * directions use Matches. ReleaseSpikes writes held spikes once they are older than the hold-back
 * time and marks them kReleasedTag so that none is written twice. A stop record flushes every held
 * spike, writes statistics and resets the rings.
 */
#include "filters/FilterOnLineToOffLineTagging.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "platform/LeBytes.h"

namespace {

// A position the ring does not hold reads as 0, the same as an untagged spike.
uint8_t TagOf(CChannelDetectionFifo& fifo, int i) {
  SFifoElement e;
  return fifo.GetElement(i, e) ? e.tag : 0;
}

// The tag byte sits right after the element's block header. A position the ring does not hold is
// ignored.
void SetTag(CChannelDetectionFifo& fifo, int i, uint8_t tag) {
  if (uint8_t* element = fifo.GetAt(i)) element[CChannelDetectionFifo::kBlockHeaderSize] = tag;
}

// Converts a sample position to ms: at 20000 Hz, position 300 gives 300 / 20 = 15 ms.
double ToMs(uint32_t position, double rate) { return position / (rate * 0.001); }

}  // namespace

// Five spike-channel samples, but never under 0.5 ms. At 20000 Hz, 5 / 20 = 0.25 ms, so 0.5 ms is
// used; at 5000 Hz, 5 / 5 gives 1 ms.
double CFilterOnLineToOffLineTagging::Tolerance(double rate) { return std::max(0.5, 5.0 / (rate * 0.001)); }

// Entries are walked in order and the first listing wins, so the unit is the position within that
// entry only.
int CFilterOnLineToOffLineTagging::FindUnit(uint16_t digital) const {
  for (int i = 0; i < m_Params.GetEntryCount(); ++i) {
    const STaggingChannelOptions& entry = *m_Params.GetEntry(i);
    for (int k = 0; k < entry.digitalCount; ++k)
      if (entry.digital[k].channel == digital) return k + 1;
  }
  return 0;
}

int CFilterOnLineToOffLineTagging::Init(AParams* params) {
  ClearError();
  if (params == nullptr) return Fail(eNullPointer);
  if (params->GetType() != eParamsOnLineToOffLineTagging) return Fail(eInvalidType);
  // Rings from a previous run are dropped before the new options are taken.
  CloseChannels();
  m_Params.Copy(static_cast<const CFilterOnLineToOffLineTaggingParams&>(*params));
  m_digitalMap.clear();
  m_rates.clear();
  m_passedSpikes.clear();
  for (int i = 0; i < m_Params.GetEntryCount(); ++i) {
    const STaggingChannelOptions& entry = *m_Params.GetEntry(i);
    // A digital channel listed under two spike channels keeps the first.
    for (int k = 0; k < entry.digitalCount; ++k) m_digitalMap.emplace(entry.digital[k].channel, entry.spikeChannel);
  }
  m_bStopReleased = false;
  return eOK;
}

int CFilterOnLineToOffLineTagging::Close() {
  CloseChannels();
  m_digitalMap.clear();
  m_rates.clear();
  m_passedSpikes.clear();
  m_Params.Clear();
  return eOK;
}

int CFilterOnLineToOffLineTagging::Process() {
  WriteStatistics();
  return CFilter::Process();
}

double CFilterOnLineToOffLineTagging::RateOf(uint16_t channel) const {
  const auto it = m_rates.find(channel);
  return it == m_rates.end() ? 0.0 : it->second;
}

// A channel that is itself a mapped digital channel is never treated as a spike channel.
CChannelSegmentedDetectionFifo* CFilterOnLineToOffLineTagging::SpikeFifo(uint16_t channel) {
  if (m_digitalMap.count(channel) != 0) return nullptr;
  return dynamic_cast<CChannelSegmentedDetectionFifo*>(FindFifo(channel));
}

CChannelDigitalDetectionFifo* CFilterOnLineToOffLineTagging::DigitalFifo(uint16_t channel) {
  return dynamic_cast<CChannelDigitalDetectionFifo*>(FindFifo(channel));
}

int CFilterOnLineToOffLineTagging::ProcessRecord() {
  const char type = piperec::GetType(GetCurrentRecord());
  switch (type) {
    case 'h':
    case 'T':  // compact digital channels are not tagged
      return PassCurrentRecord();
    case 'C':
    case 'D':
    case 'E':
    case 'L':
    case 'P':
    case 'W':
      return ProcessDefinition(type);
    case 'M':
      return ProcessSystemRecord();
    case 'd':
      return ProcessData();
    default:
      return eOK;  // dropped
  }
}

int CFilterOnLineToOffLineTagging::ProcessDefinition(char type) {
  const uint8_t* record = GetCurrentRecord();
  if (GetCurrentRecordSize() < piperec::kDefinitionHeadSize) return PassCurrentRecord();
  const piperec::SDefinitionHeadRead head = piperec::ReadDefinitionHead(record);
  // Every definition records its rate, tagged or not, because ProcessData needs the rate to time
  // any channel's data.
  m_rates[head.number] = head.samplingRate;
  // Only the first definition of a channel builds its ring; a repeated definition updates the rate
  // only.
  if (FindFifo(head.number) == nullptr) {
    std::unique_ptr<CChannelDetectionFifo> fifo;
    int made = eOK;
    const STaggingChannelOptions* entry = m_Params.FindChannel(head.number);
    // A spike ring is made only for an 'L' channel whose entry lists digital channels and which is
    // not itself a digital channel. Its segment length is the level record's block size.
    if (type == 'L' && entry != nullptr && entry->digitalCount > 0 && m_digitalMap.count(head.number) == 0) {
      CChannelSegmentedDetectionParams p;
      p.samplesPerSegment = piperec::ReadLevelTail(record).blockSize;
      p.name = head.name;
      p.samplingRate = head.samplingRate;
      fifo = std::make_unique<CChannelSegmentedDetectionFifo>();
      made = fifo->Init(&p);
    } else if (type == 'D' && m_digitalMap.count(head.number) != 0) {
      CChannelDigitalDetectionParams p;
      p.name = head.name;
      p.samplingRate = head.samplingRate;
      fifo = std::make_unique<CChannelDigitalDetectionFifo>();
      made = fifo->Init(&p);
    }
    // A channel that cannot be tagged (no rate, no segment length) passes untouched.
    if (fifo && made == eOK) AddChannelFifo(head.number, std::move(fifo));
    else if (type == 'L' && entry != nullptr && m_digitalMap.count(head.number) == 0)
      m_passedSpikes[head.number].name = head.name;
    // A failed ring setup is stored as the error, but the definition still passes.
    if (made != eOK) SetError(made);
  }
  return PassCurrentRecord();
}

int CFilterOnLineToOffLineTagging::ProcessSystemRecord() {
  // A record shorter than 6 bytes is dropped without reading its subtype.
  if (GetCurrentRecordSize() < 6) return eOK;
  switch (piperec::GetSubType(GetCurrentRecord())) {
    case piperec::kStartOfSaving:
    case piperec::kDisplayText:
      return PassCurrentRecord();
    case piperec::kStopOfSaving: {
      // m_bStopReleased stops a stop record that a full output refused from releasing spikes and
      // writing statistics a second time when it is offered again.
      if (!m_bStopReleased) {
        // now is ignored when all is set, so 0 flushes every held spike.
        const int rc = ReleaseSpikes(0, true);
        if (rc != eOK) return rc;
        WriteStatistics();
        // The next recording's times start again: what this one left in the
        // rings must not match it. The counts go on.
        for (int i = 0; i < GetFifoCount(); ++i) {
          CChannelDetectionFifo* fifo = GetFifoAt(i);
          fifo->Reset();
          if (auto* digital = dynamic_cast<CChannelDigitalDetectionFifo*>(fifo)) {
            digital->m_uEventSearchStart = 0;
            digital->m_uSpikeSearchStart = 0;
          }
        }
        m_bStopReleased = true;
      }
      const int rc = PassCurrentRecord();
      if (rc != eOK) return rc;
      // The flag is cleared only after the stop record itself went out, so the next recording's
      // stop record releases again.
      m_bStopReleased = false;
      FlushOutput();
      return eOK;
    }
    default:
      return eOK;  // dropped
  }
}

// A reassembled data fragment has its samples copied through CopyPayload; otherwise they are read
// straight after the data header.
int CFilterOnLineToOffLineTagging::ReadSamples(std::vector<int16_t>& out) {
  const uint8_t* record = GetCurrentRecord();
  const size_t n = piperec::GetSampleCount(record);
  out.resize(n);
  if (m_bFragment && m_bDataRecord) return CopyPayload(out.data(), n * sizeof(int16_t));
  if (n > 0) std::memcpy(out.data(), record + piperec::kDataHeaderSize, n * sizeof(int16_t));
  return eOK;
}

int16_t CFilterOnLineToOffLineTagging::FirstSample() const {
  const uint8_t* record = GetCurrentRecord();
  if (piperec::GetSampleCount(record) == 0) return 0;
  if (!m_bFragment) return le::GetI16(record, piperec::kDataHeaderSize);
  // The samples of a reassembled record start at the payload position, in the held input block.
  return m_pPayload != nullptr ? le::GetI16(m_pPayload, 0) : 0;
}

int CFilterOnLineToOffLineTagging::ProcessData() {
  const uint8_t* record = GetCurrentRecord();
  const piperec::SDataHeader header = piperec::ReadDataHeader(record);
  const size_t n = piperec::GetSampleCount(record);
  const double rate = RateOf(header.number);
  // A channel whose definition has not passed has no time: it passes unmatched.
  if (!(rate > 0)) return PassCurrentRecord();
  // now is the record's end time in ms. For example, timestamp 19000 with 1000 samples at 20000 Hz
  // gives (1000 + 19000) / 20000 * 1000 = 1000 ms.
  const double now = (static_cast<double>(n) + header.timeStamp) / rate * 1000.0;

  if (CChannelSegmentedDetectionFifo* spikes = SpikeFifo(header.number)) {
    const STaggingChannelOptions* entry = m_Params.FindChannel(header.number);
    // A spike longer than a segment cannot be held: it goes on as it is.
    if (entry == nullptr || n > spikes->GetRoom()) return PassCurrentRecord();
    // A full ring would lose its oldest spike: that one is written on first.
    if (spikes->IsFull() && TagOf(*spikes, 0) != kReleasedTag) {
      const int rc = ReleaseElement(*spikes, 0, header.number);
      if (rc != eOK) return rc;
    }
    const int rc = ReadSamples(m_samples);
    if (rc != eOK) return rc;
    spikes->AddData(m_samples.data(), static_cast<uint32_t>(n), header.timeStamp, header.overflows, true);
    // The new spike is checked against each mapped digital channel in turn. The first match fixes
    // its unit, and later channels do not override it.
    for (int i = 0; i < entry->digitalCount; ++i) SearchEvents(*spikes, *entry, i);
    ReleaseSpikes(now, false);  // the spike is held: a full output is taken up later
    return eOK;
  }
  if (CChannelDigitalDetectionFifo* events = DigitalFifo(header.number)) {
    // Only a record whose first sample is 1 counts as an event. It is passed on first, so if the
    // output is full the event is not noted and the record is offered again.
    const bool event = FirstSample() == 1;
    const int rc = PassCurrentRecord();
    if (rc != eOK) return rc;
    if (event) {
      const int16_t one = 1;
      events->AddData(&one, 1, header.timeStamp, header.overflows, true);
      SearchSpikes(*events, header.number);
    }
    ReleaseSpikes(now, false);
    return eOK;
  }
  // On other channels, spikes that are due are written before this record passes.
  const int rc = ReleaseSpikes(now, false);
  if (rc != eOK) return rc;
  const int passed = PassCurrentRecord();
  // Spikes of an untaggable spike channel are counted only once they are actually written.
  if (passed == eOK)
    if (const auto counted = m_passedSpikes.find(header.number); counted != m_passedSpikes.end())
      ++counted->second.count;
  return passed;
}

// Compares the event time minus the digital shift with the spike time plus the spike shift. For
// example, a spike at 100 ms with spike shift 0.2 and an event at 101 ms with digital shift 1 give
// |101 - 1 - 100 - 0.2| = 0.2, which matches under a 0.5 ms tolerance.
bool CFilterOnLineToOffLineTagging::Matches(double spikeMs, double eventMs, const STaggingChannelOptions& entry, int i,
                                            double tolerance) const {
  return std::fabs(eventMs - entry.digital[i].shiftMs - spikeMs - entry.spikeShiftMs) < tolerance;
}

void CFilterOnLineToOffLineTagging::SearchEvents(CChannelSegmentedDetectionFifo& spikes,
                                                 const STaggingChannelOptions& entry, int i) {
  const uint16_t digital = entry.digital[i].channel;
  CChannelDigitalDetectionFifo* events = DigitalFifo(digital);
  const double spikeRate = RateOf(entry.spikeChannel);
  const double eventRate = RateOf(digital);
  // Nothing can match until the digital channel has a ring and a positive rate.
  if (events == nullptr || !(eventRate > 0)) return;
  const int newest = spikes.GetCount() - 1;
  SFifoElement spike;
  if (!spikes.GetElement(newest, spike)) return;
  const double ts = ToMs(spike.timeStamp, spikeRate);
  const double tolerance = Tolerance(spikeRate);
  // The scan starts at the event found for m_uEventSearchStart, which the previous spike left,
  // rather than at the ring's front. A negative index from the search is read as the front.
  const int start = std::max(0, events->FindElementByTime(events->m_uEventSearchStart));
  SFifoElement e;
  for (int j = start; events->GetElement(j, e); ++j) {
    const double te = ToMs(e.timeStamp, eventRate);
    // A spike that already has a unit keeps it. Each new match also adds to the digital channel's
    // matched count.
    if (TagOf(spikes, newest) == 0 && Matches(ts, te, entry, i, tolerance)) {
      SetTag(spikes, newest, static_cast<uint8_t>(FindUnit(digital)));
      ++events->m_nDetectionCount;
    }
    // The first event later than the spike ends the scan. The event before it becomes the next
    // start, so the next spike's scan begins one event back.
    if (ts < te) {
      SFifoElement previous;
      events->GetElement(j > 0 ? j - 1 : 0, previous);
      events->m_uEventSearchStart = previous.timeStamp;
      break;
    }
  }
}

void CFilterOnLineToOffLineTagging::SearchSpikes(CChannelDigitalDetectionFifo& events, uint16_t digital) {
  const auto mapped = m_digitalMap.find(digital);
  if (mapped == m_digitalMap.end()) return;
  CChannelSegmentedDetectionFifo* spikes = SpikeFifo(mapped->second);
  const STaggingChannelOptions* entry = m_Params.FindChannel(mapped->second);
  if (spikes == nullptr || entry == nullptr) return;
  int i = 0;
  while (i < entry->digitalCount && entry->digital[i].channel != digital) ++i;
  // i is the digital channel's position in its spike channel's entry. Without that position no
  // shift applies, so nothing is matched.
  if (i == entry->digitalCount) return;
  const double spikeRate = RateOf(entry->spikeChannel);
  SFifoElement event;
  if (!events.GetElement(events.GetCount() - 1, event)) return;
  const double te = ToMs(event.timeStamp, RateOf(digital));
  // The spike channel's tolerance is used here as in SearchEvents, so both directions match the
  // same pairs.
  const double tolerance = Tolerance(spikeRate);
  const int start = std::max(0, spikes->FindElementByTime(events.m_uSpikeSearchStart));
  SFifoElement spike;
  for (int j = start; spikes->GetElement(j, spike); ++j) {
    const double ts = ToMs(spike.timeStamp, spikeRate);
    // Spikes already tagged or already written (kReleasedTag) are never retagged.
    if (spike.tag == 0 && Matches(ts, te, *entry, i, tolerance)) {
      SetTag(*spikes, j, static_cast<uint8_t>(FindUnit(digital)));
      ++events.m_nDetectionCount;
    }
    // The first spike later than the event ends the scan. The spike before it becomes the next
    // start.
    if (te < ts) {
      SFifoElement previous;
      spikes->GetElement(j > 0 ? j - 1 : 0, previous);
      events.m_uSpikeSearchStart = previous.timeStamp;
      break;
    }
  }
}

// Stops at the first spike channel whose write fails; the channels after it wait for a later call.
int CFilterOnLineToOffLineTagging::ReleaseSpikes(double now, bool all) {
  for (int i = 0; i < m_Params.GetEntryCount(); ++i) {
    const uint16_t channel = m_Params.GetEntry(i)->spikeChannel;
    CChannelSegmentedDetectionFifo* fifo = SpikeFifo(channel);
    if (fifo == nullptr) continue;
    const int rc = ReleaseSpikesOf(*fifo, channel, RateOf(channel), now, all);
    if (rc != eOK) return rc;
  }
  return eOK;
}

int CFilterOnLineToOffLineTagging::ReleaseSpikesOf(CChannelSegmentedDetectionFifo& fifo, uint16_t channel, double rate,
                                                   double now, bool all) {
  // Written spikes at the front can no longer match: they leave the ring.
  SFifoElement e;
  while (fifo.GetElement(0, e) && e.tag == kReleasedTag) fifo.Pop();
  for (int i = 0; fifo.GetElement(i, e); ++i) {
    // end is the time of the last sample in ms. For example, timestamp 20000 with 100 samples at
    // 20000 Hz gives 20099 / 20 = 1004.95 ms, so the spike is released once now reaches 2004.95
    // ms.
    const double end = (static_cast<double>(e.count) + e.timeStamp - 1) / rate * 1000.0;
    // The walk stops at the first spike that is not yet due, so no later spike is written ahead of
    // an earlier held one.
    if (!all && end > now - kHoldBackMs) break;
    if (e.tag == kReleasedTag) continue;
    const int rc = ReleaseElement(fifo, i, channel);
    if (rc != eOK) return rc;
  }
  return eOK;
}

int CFilterOnLineToOffLineTagging::ReleaseElement(CChannelSegmentedDetectionFifo& fifo, int i, uint16_t channel) {
  SFifoElement e;
  if (!fifo.GetElement(i, e) || e.tag == kReleasedTag) return eOK;
  uint8_t header[piperec::kDataHeaderSize];
  // The record carries the spike's tag as its unit: 0 when nothing matched, else the matched
  // digital channel's position.
  piperec::WriteDataHeader(header, {channel, e.tag, e.timeStamp, e.overflows}, e.count);
  const int rc = WriteRecordWithData(header, e.samples, e.count);
  // A refused write leaves the spike held and uncounted, to be tried again later.
  if (rc != eOK) return rc;
  ++fifo.m_nDetectionCount;
  if (e.tag == 0) ++fifo.m_nUnsortedCount;
  // Marking the element as written instead of popping it keeps the callers' loop indices valid.
  // Written spikes leave the ring from the front on a later release.
  SetTag(fifo, i, kReleasedTag);
  return eOK;
}

std::string CFilterOnLineToOffLineTagging::StatisticsText(const STaggingChannelOptions& entry) {
  CChannelSegmentedDetectionFifo* spikes = SpikeFifo(entry.spikeChannel);
  if (spikes == nullptr) {
    // Spikes with nothing to match them pass unsorted.
    const auto passed = m_passedSpikes.find(entry.spikeChannel);
    if (passed == m_passedSpikes.end()) return {};
    const std::string count = std::to_string(passed->second.count);
    return "Channel=" + passed->second.name + "&Potential Spike=" + count + "&Potential Unsorted Spikes=" + count;
  }
  // The text has the form "Channel=name&Potential Spike=12&Matched As digital=7&Potential Unsorted
  // Spikes=5". The counts survive ring resets.
  std::string text =
      "Channel=" + spikes->m_strName + "&Potential Spike=" + std::to_string(spikes->m_nDetectionCount) + "&";
  // A mapped digital channel the recording does not have matches nothing: it has no line.
  for (int k = 0; k < entry.digitalCount; ++k)
    if (CChannelDigitalDetectionFifo* events = DigitalFifo(entry.digital[k].channel))
      text += "Matched As " + events->m_strName + "=" + std::to_string(events->m_nDetectionCount) + "&";
  return text + "Potential Unsorted Spikes=" + std::to_string(spikes->m_nUnsortedCount);
}

// Each entry gives at most one statistics record, and entries with empty text are skipped.
int CFilterOnLineToOffLineTagging::WriteStatistics() {
  for (int i = 0; i < m_Params.GetEntryCount(); ++i) {
    const std::string text = StatisticsText(*m_Params.GetEntry(i));
    if (text.empty()) continue;
    piperec::BuildStatisticsRecord(m_record, text, kRecordBufferSize);
    const int rc = WriteRecord(m_record.data());
    if (rc != eOK) return rc;
  }
  return eOK;
}
