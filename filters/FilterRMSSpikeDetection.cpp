/*
 * Detects spikes on a continuous channel where a sample crosses a multiple of the RMS of the last
 * W samples. CFilterRMSSpikeDetection turns each channel's millisecond options into sample counts,
 * rejects settings that leave nothing to detect on, builds the FIFO and the spike channel's 'L'
 * definition, then feeds data to the FIFO in pieces of the source block size. AddBlock updates the
 * RMS before pushing the block, so UpdateRms sees only older elements. Scanning starts once W
 * samples have arrived, and a crossing whose post samples are missing is cut on the next block.
 */
#include "filters/FilterRMSSpikeDetection.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kCountsPerVolt = 6553.5;

// Scales a count so the RMS, the threshold and the crossing tests share one unit; 13107 counts
// give 2.0.
double Volts(int16_t sample) { return sample / kCountsPerVolt; }

double SumOfSquares(const int16_t* samples, uint32_t n) {
  double sum = 0;
  for (uint32_t i = 0; i < n; ++i) sum += Volts(samples[i]) * Volts(samples[i]);
  return sum;
}

}  // namespace

// The segment buffer is sized to pre + post so Cut can check every span against it; a failed ring
// leaves the FIFO unreset.
int CChannelRMSDetectionFifo::Init(const AParams* params) {
  if (params == nullptr) return eNullPointer;
  if (params->GetType() != eParamsChannelRMSDetection) return eInvalidType;
  m_params = *static_cast<const CChannelRMSDetectionParams*>(params);
  const int ring = CreateRing(m_params.blockSamples, m_params.windowSamples);
  if (ring != eOK) return ring;
  m_segment.resize(m_params.preSamples + m_params.postSamples);
  Reset();
  return eOK;
}

void CChannelRMSDetectionFifo::Reset() {
  CFifo::Reset();
  m_uReceived = 0;
  m_dRms = 0;
  m_bFirstRms = true;
  m_bFirstWindow = true;
  m_nPrevious = 0;
  m_uLastDetection = 0;
  m_bDetected = false;
}

void CChannelRMSDetectionFifo::UpdateRms(const int16_t* samples, uint32_t n) {
  const uint32_t w = m_params.windowSamples;
  // m_uReceived already includes this block, so the first RMS comes on the block that completes W
  // samples.
  if (m_uReceived < w) return;
  const uint32_t newer = GetNewerLength();
  SFifoElement oldest;
  const bool hasOldest = GetElement(0, oldest);
  double sum = 0;
  // The first RMS is summed from scratch: the new block, every element after the oldest, and the
  // last w - n - newer samples of the oldest; w 100, n 20, newer 70 takes the oldest's last 10.
  if (m_bFirstRms) {
    SFifoElement e;
    for (int i = 1; GetElement(i, e); ++i) sum += SumOfSquares(e.samples, e.count);
    const int64_t fromOldest = static_cast<int64_t>(w) - n - newer;
    if (hasOldest && fromOldest > 0 && fromOldest <= oldest.count)
      sum += SumOfSquares(oldest.samples + (oldest.count - fromOldest), static_cast<uint32_t>(fromOldest));
    sum += SumOfSquares(samples, n);
    m_bFirstRms = false;
  } else {
    // Later windows undo the square root and mean to recover the previous sum of squares, add the
    // new block and subtract the n samples that slide out.
    sum = m_dRms * m_dRms * w + SumOfSquares(samples, n);
    // The n samples that leave the window start W - newer samples before
    // the end of the oldest element.
    const int64_t start = hasOldest ? static_cast<int64_t>(oldest.count) - (static_cast<int64_t>(w) - newer) : -1;
    // Example: oldest.count 50, w 100, newer 70 give start 20, so with n 20 samples 20 to 39
    // leave; a span past an element's end continues at index 0 of the next.
    if (start >= 0 && start < oldest.count) {
      uint32_t left = n;
      uint32_t index = static_cast<uint32_t>(start);
      SFifoElement e = oldest;
      for (int i = 0; left > 0;) {
        const uint32_t take = std::min(left, e.count - index);
        sum -= SumOfSquares(e.samples + index, take);
        left -= take;
        index = 0;
        if (left > 0 && !GetElement(++i, e)) break;
      }
    }
    // Rounding in the repeated add and subtract can leave a tiny negative sum, which sqrt would
    // turn into NaN.
    if (sum < 0) sum = 0;
  }
  m_dRms = std::sqrt(sum / w);
}

void CChannelRMSDetectionFifo::AddBlock(CFilter& stage, const int16_t* samples, uint32_t n, uint32_t timeStamp,
                                        uint16_t overflows) {
  // Empty blocks and blocks larger than the free room are ignored without being counted.
  if (!HasStorage() || n == 0 || n > GetRoom()) return;
  m_uReceived += n;
  // UpdateRms runs before PushBlock so the FIFO still holds the samples that leave the window.
  UpdateRms(samples, n);
  PushBlock(samples, n, timeStamp, overflows);
  if (m_params.writeContinuous) WriteBlockOn(stage, m_params.sourceChannel, samples, n, timeStamp, overflows);
  const uint32_t newest = timeStamp + n - 1;
  if (m_uReceived < m_params.windowSamples) return;
  // None was scanned while the window filled, so every stored element is scanned once now.
  if (m_bFirstWindow) {
    m_bScanComplete = true;
    for (int i = 0; i < GetCount(); ++i) ScanElement(stage, i, newest);
    m_bFirstWindow = false;
    return;
  }
  // A crossing deferred on the previous call is cut now, with m_uLastDetection still holding its
  // position.
  if (!m_bScanComplete) {
    Cut(stage, m_uLastDetection - m_params.preSamples, m_uLastDetection + m_params.postSamples - 1);
    m_bScanComplete = true;
  }
  ScanElement(stage, GetCount() - 1, newest);
}

bool CChannelRMSDetectionFifo::ScanElement(CFilter& stage, int i, uint32_t newest) {
  SFifoElement e;
  if (!GetElement(i, e)) return true;
  const double threshold = m_dRms * m_params.rmsFactor;
  for (uint32_t k = 0; k < e.count; ++k) {
    const double p = Volts(m_nPrevious);
    const double c = Volts(e.samples[k]);
    // A crossing steps from at or below the threshold to above it, or from at or above minus the
    // threshold to below it; m_nPrevious carries the last sample across elements and blocks.
    const bool crossing = (p <= threshold && threshold < c) || (-threshold <= p && c < -threshold);
    const uint32_t position = e.timeStamp + k;
    // No detection came before the recording's start: the first has no dead time to wait for.
    if (crossing && (!m_bDetected || position - m_uLastDetection > m_params.deadSamples)) {
      m_uLastDetection = position;
      m_bDetected = true;
      // Example: position 1000, postSamples 30 and newest 1020 give 1030 > 1020, so the cut waits
      // for the next block and the scan stops here.
      if (position + m_params.postSamples > newest) {
        m_bScanComplete = false;
        return false;
      }
      Cut(stage, position - m_params.preSamples, position + m_params.postSamples - 1);
    }
    m_nPrevious = e.samples[k];
  }
  return true;
}

void CChannelRMSDetectionFifo::Cut(CFilter& stage, uint32_t first, uint32_t last) {
  // The span must equal pre + post and CopyRange must supply it all; otherwise nothing is written
  // and the count stays.
  const uint32_t n = last - first + 1;
  if (n != m_segment.size() || !CopyRange(first, n, m_segment.data())) return;
  uint8_t header[piperec::kDataHeaderSize];
  // The header's time stamp is the crossing position, not the segment's first sample.
  piperec::WriteDataHeader(header, {m_params.spikeChannel, 0, m_uLastDetection, 0}, n);
  stage.WriteRecordWithData(header, m_segment.data(), n);
  ++m_nDetectionCount;
}

const char* RMSSettingsProblem(const SRMSChannelOptions& entry, double rate) {
  const int64_t window = MsToSamples(entry.windowMs, rate);
  const int64_t pre = MsToSamples(entry.preMs, rate);
  const int64_t post = MsToSamples(entry.postMs, rate);
  // Checks run in order and the first failure names the setting; pre may be 0 but post must be
  // positive.
  if (window <= 0 || window > UINT32_MAX) return "Test Time";
  if (pre < 0) return "Pre Time";
  if (post <= 0) return "Post Time";
  // A segment too long for a record: the larger of the two made it so.
  constexpr int64_t kMax = CChannelRMSDetectionFifo::kMaxSegmentSamples;
  // Written as pre > kMax - post so the sum is never formed; pre 6000 and post 6000 exceed 11993
  // and name Pre Time since pre is not smaller.
  if (pre > kMax - post) return pre >= post ? "Pre Time" : "Post Time";
  if (MsToSamples(entry.deadMs, rate) < 0) return "Dead Time";
  return nullptr;
}

int CFilterRMSSpikeDetection::Init(AParams* params) {
  ClearError();
  if (params == nullptr) return Fail(eNullPointer);
  if (params->GetType() != eParamsRMSSpikeDetection) return Fail(eInvalidType);
  m_params.Copy(*static_cast<CFilterRMSSpikeDetectionParams*>(params));
  SetChannelCapacity(m_params.GetChannelCapacity());
  return eOK;
}

int CFilterRMSSpikeDetection::CreateChannel(const SDetectionChannelOptions& common, const uint8_t* definition,
                                            piperec::Bytes& spikeDefinition,
                                            std::unique_ptr<CChannelDetectionFifo>& fifo) {
  const SRMSChannelOptions& entry = *m_params.FindChannel(common.sourceChannel);
  const double rate = piperec::ReadDefinitionHead(definition).samplingRate;
  CChannelRMSDetectionParams p;
  p.sourceChannel = entry.sourceChannel;
  p.spikeChannel = entry.spikeChannel;
  p.writeContinuous = entry.writeContinuous;
  p.samplingRate = rate;
  p.blockSamples = piperec::ReadContinuousTail(definition).blockSize;
  const int64_t window = MsToSamples(entry.windowMs, rate);
  const int64_t pre = MsToSamples(entry.preMs, rate);
  const int64_t post = MsToSamples(entry.postMs, rate);
  const int64_t dead = MsToSamples(entry.deadMs, rate);
  // Settings that leave no window, no segment or no block cannot be detected on.
  if (p.blockSamples == 0 || RMSSettingsProblem(entry, rate) != nullptr) return eIllegalValues;
  p.windowSamples = static_cast<uint32_t>(window);
  p.preSamples = static_cast<uint32_t>(pre);
  p.postSamples = static_cast<uint32_t>(post);
  // Dead time is capped to what uint32 holds; the other counts are bounded by RMSSettingsProblem.
  p.deadSamples = static_cast<uint32_t>(std::min<int64_t>(dead, UINT32_MAX));
  p.unused = entry.unused;
  p.rmsFactor = entry.rmsFactor;

  auto made = std::make_unique<CChannelRMSDetectionFifo>();
  const int rc = made->Init(&p);
  if (rc != eOK) return rc;
  fifo = std::move(made);

  piperec::SLevelTail tail;
  // pre + post is at most kMaxSegmentSamples, so both narrowing casts keep their values.
  tail.blockSize = static_cast<uint16_t>(pre + post);
  tail.preSamples = static_cast<int16_t>(pre);
  tail.preTime = entry.preMs;
  tail.postTime = entry.postMs;
  const piperec::SContinuousTail source = piperec::ReadContinuousTail(definition);
  tail.bitResolution = source.bitResolution;
  tail.gain = source.gain;
  BuildSpikeDefinition(spikeDefinition, entry, definition, tail);
  return eOK;
}

void CFilterRMSSpikeDetection::AddChannelData(CChannelDetectionFifo& fifo, const int16_t* samples, uint32_t n,
                                              uint32_t timeStamp, uint16_t overflows) {
  auto& rms = static_cast<CChannelRMSDetectionFifo&>(fifo);
  // A block longer than the source's block size goes in as pieces of it.
  const uint32_t b = rms.GetChannelParams().blockSamples;
  // Example: n 250 with b 100 feeds pieces of 100, 100 and 50 at timeStamp, +100 and +200.
  ForEachBlock(b, samples, n, timeStamp, [&](const int16_t* piece, uint32_t count, uint32_t at) {
    rms.AddBlock(*this, piece, count, at, overflows);
  });
}
