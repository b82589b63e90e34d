/*
 * Stores one channel's blocks of samples in fixed-size ring elements, each a byte-copied header
 * followed by the samples. Readers index elements from the oldest through GetElement. The time
 * lookup, the length sum and the range copy are all built on that. Writers either push a whole
 * block or, in the open-element FIFOs, keep appending to the last pushed element until a call
 * closes it. The Init methods size the elements and the ring from the parameters' rate.
 */
#include "filters/ChannelDetectionFifo.h"

#include <cmath>
#include <cstring>

#include "common/StatusCodes.h"
#include "filters/Filter.h"
#include "filters/PipeRecords.h"

namespace {

void ReadHeader(const uint8_t* element, SFifoElement& out, int headerSize) {
  std::memcpy(&out.count, element, 4);
  std::memcpy(&out.timeStamp, element + 4, 4);
  std::memcpy(&out.overflows, element + 8, 2);
  // Only segment elements, whose header is wider than 10 bytes, carry a tag byte at offset 10;
  // block elements report tag 0.
  out.tag = headerSize > CChannelDetectionFifo::kBlockHeaderSize ? element[10] : 0;
  // The samples pointer aims into the ring element itself, not at a copy.
  out.samples = reinterpret_cast<int16_t*>(const_cast<uint8_t*>(element) + headerSize);
}

// Writes only the 10-byte block header; the tag and spare byte of a segment header are left to the
// caller.
void WriteHeader(uint8_t* element, uint32_t n, uint32_t timeStamp, uint16_t overflows) {
  std::memcpy(element, &n, 4);
  std::memcpy(element + 4, &timeStamp, 4);
  std::memcpy(element + 8, &overflows, 2);
}

}  // namespace

uint32_t CChannelDetectionFifo::GetRoom() const {
  // Room is the element's size after its header, counted in int16 samples: a 138-byte element with
  // a 10-byte header holds 64.
  return m_nElementSize > m_nHeaderSize ? static_cast<uint32_t>(m_nElementSize - m_nHeaderSize) / 2 : 0;
}

bool CChannelDetectionFifo::GetElement(int i, SFifoElement& out) {
  if (i < 0 || i >= m_nCount) return false;
  const uint8_t* element = GetAt(i);
  if (element == nullptr) return false;
  ReadHeader(element, out, m_nHeaderSize);
  return true;
}

int CChannelDetectionFifo::FindElementByTime(uint32_t t) {
  SFifoElement e;
  for (int i = 0; GetElement(i, e); ++i) {
    // The unsigned subtraction is reached only after the timeStamp <= t check: an element at 100
    // holding 64 samples matches t from 100 to 163.
    if (e.timeStamp <= t && t - e.timeStamp < e.count) return i;
  }
  return -1;
}

uint32_t CChannelDetectionFifo::GetNewerLength() {
  uint32_t sum = 0;
  SFifoElement e;
  // Starts at index 1, so the oldest element is left out of the sum.
  for (int i = 1; GetElement(i, e); ++i) sum += e.count;
  return sum;
}

bool CChannelDetectionFifo::CopyRange(uint32_t first, uint32_t count, int16_t* out) {
  int i = FindElementByTime(first);
  if (i < 0) return false;
  uint32_t position = first;
  uint32_t left = count;
  SFifoElement e;
  while (left > 0) {
    // Each next element must hold the position where the last one ended; a gap returns false, with
    // earlier pieces already copied into out.
    if (!GetElement(i, e) || position - e.timeStamp >= e.count) return false;
    const uint32_t offset = position - e.timeStamp;
    // Example: first 150 in an element at 100 holding 64 samples takes 14 samples, then continues
    // at 164 in the next element.
    const uint32_t take = std::min(left, e.count - offset);
    std::memcpy(out, e.samples + offset, take * sizeof(int16_t));
    out += take;
    position += take;
    left -= take;
    ++i;
  }
  return true;
}

bool CChannelDetectionFifo::PushBlock(const int16_t* samples, uint32_t n, uint32_t timeStamp, uint16_t overflows) {
  // A block larger than the element's room is refused before a slot is taken, so the ring is left
  // unchanged.
  if (!HasStorage() || n > GetRoom()) return false;
  uint8_t* element = Push();
  WriteHeader(element, n, timeStamp, overflows);
  // Segment headers have a tag and a spare byte after the 10-byte header; zeroing them gives every
  // newly pushed element tag 0.
  if (m_nHeaderSize > kBlockHeaderSize)
    std::memset(element + kBlockHeaderSize, 0, size_t(m_nHeaderSize - kBlockHeaderSize));
  if (n > 0) std::memcpy(element + m_nHeaderSize, samples, n * sizeof(int16_t));
  return true;
}

int COpenElementFifo::AddData(const int16_t* samples, uint32_t n, uint32_t timeStamp, uint16_t overflows,
                              bool closed) {
  if (samples == nullptr && n != 0) return eNullPointer;
  if (!HasStorage()) return eNullPointer;
  // An open element is extended in place: samples go after its current count and only the count
  // field is rewritten, so its time stamp and overflows stay those of its first block.
  if (m_pOpen != nullptr) {
    SFifoElement e;
    ReadHeader(m_pOpen, e, m_nHeaderSize);
    // The room left is the element's room minus what it already holds.
    if (n > GetRoom() - e.count) return eNoEnoughSpaceInBuffer;
    if (n > 0) std::memcpy(e.samples + e.count, samples, n * sizeof(int16_t));
    const uint32_t total = e.count + n;
    std::memcpy(m_pOpen, &total, 4);
  } else {
    if (n > GetRoom()) return eNoEnoughSpaceInBuffer;
    PushBlock(samples, n, timeStamp, overflows);
    // The element just pushed ends at the write offset, so it starts one element size before it;
    // it stays open for the following calls.
    m_pOpen = m_pBuffer.get() + (m_nWriteOffset - m_nElementSize);
  }
  // Closing ends the element after this call's samples, so the next call starts a new element.
  if (closed) m_pOpen = nullptr;
  return eOK;
}

void COpenElementFifo::Reset() {
  CFifo::Reset();
  // Dropping the open element makes the next AddData start a new one.
  m_pOpen = nullptr;
}

int CChannelDigitalDetectionFifo::Init(const AParams* params) {
  const auto* p = dynamic_cast<const CChannelDigitalDetectionParams*>(params);
  if (p == nullptr) return eNullPointer;
  m_strName = p->name;
  // The element count is the ceiling of the rate, each element with room for one sample: a rate of
  // 30000.4 gives 30001 elements.
  const double capacity = std::ceil(p->samplingRate);
  // The negated check also rejects NaN, since every comparison with NaN is false.
  if (!(capacity >= 1 && capacity < 1e8)) return eCouldNotCreateFile;
  return Create(kBlockHeaderSize + 2, static_cast<int32_t>(capacity)) ? eOK : eCouldNotCreateFile;
}

int CChannelSegmentedDetectionFifo::Init(const AParams* params) {
  const auto* p = dynamic_cast<const CChannelSegmentedDetectionParams*>(params);
  if (p == nullptr) return eNullPointer;
  m_strName = p->name;
  if (p->samplesPerSegment == 0) return eCouldNotCreateFile;
  // Segments per rate, rounded down: a rate of 30000 with 48-sample segments gives 625; a rate
  // below one segment gives 0 and fails the check.
  const double capacity = std::trunc(p->samplingRate / p->samplesPerSegment);
  if (!(capacity >= 1 && capacity < 1e8)) return eCouldNotCreateFile;
  // Element size is 2*48+12 = 108 bytes for 48-sample segments, so GetRoom gives exactly 48.
  return Create(2 * p->samplesPerSegment + kSegmentHeaderSize, static_cast<int32_t>(capacity)) ? eOK
                                                                                               : eCouldNotCreateFile;
}

int CChannelAnalogDetectionFifo::CreateRing(uint16_t blockSamples, uint32_t windowSamples) {
  if (blockSamples == 0 || windowSamples == 0) return eCouldNotCreateFile;
  // Enough blocks to cover the window, rounded up: a 1000-sample window of 64-sample blocks needs
  // 16.
  const uint32_t capacity = (windowSamples + blockSamples - 1) / blockSamples;
  return Create(2 * blockSamples + kBlockHeaderSize, static_cast<int32_t>(capacity)) ? eOK : eCouldNotCreateFile;
}

void WriteBlockOn(CFilter& stage, uint16_t channel, const int16_t* samples, uint32_t n, uint32_t timeStamp,
                  uint16_t overflows) {
  uint8_t header[piperec::kDataHeaderSize];
  piperec::WriteDataHeader(header, {channel, 0, timeStamp, overflows}, n);
  stage.WriteRecordWithData(header, samples, n);
}
