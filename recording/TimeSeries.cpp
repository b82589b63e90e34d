/*
 * Fills a 16-bit series from timed blocks and reads it back. In contiguous mode, blocks at the
 * series period are copied to their rounded index and others are resampled by overlap. The samples
 * go into chunks taken lazily from an arena, so untouched chunks read as zeros. In segmented mode
 * each block becomes a capped segment in one flat store. BuildOrder keeps a sorted index and a
 * running furthest-reaching entry, rebuilt after new segments, which GetSegment, Run and
 * FillSignal use to find segments and settle overlaps.
 */
#include "recording/TimeSeries.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <new>
#include <type_traits>

#include "platform/LeBytes.h"

// Halves go up: 2.5 gives 3 and -2.5 gives -2. The bounds sit just inside the int64_t range, so
// the cast cannot overflow.
int64_t RoundIndex(double x) {
  const double r = std::floor(x + 0.5);
  if (!(r == r)) return 0;
  if (r >= 9.2e18) return INT64_MAX;
  if (r <= -9.2e18) return INT64_MIN;
  return static_cast<int64_t>(r);
}

namespace {

// new = truncated(share x source) + old as a 16-bit value; one off the source
// becomes the source.
int16_t AddShare(int16_t old, double share, int16_t source) {
  const int32_t added = static_cast<int32_t>(share * source) + old;
  const int16_t value = static_cast<int16_t>(added);
  // Snapping to the source makes up for truncation when one sample is split over two cells: source
  // 101 in two halves gives 50, then 50 + 50 = 100, which is one off, so the cell reads 101.
  if (std::abs(int32_t(value) - int32_t(source)) == 1) return source;
  return value;
}

}  // namespace

int16_t SWordSamples::operator[](int i) const {
  return static_cast<int16_t>(le::GetU16(bytes, 2 * size_t(first + i * step)));
}

bool CTimeSeriesInt16::Init(double start, double period, int64_t length, int mode, int segmentCapacity,
                            int segmentSize) {
  m_dStart = start;
  m_dPeriod = period;
  m_nStorageMode = mode == eSegmented ? eSegmented : eContiguous;
  m_aSegments.clear();
  m_bOrderValid = false;
  m_nSegmentCapacity = 0;
  m_nSegmentSize = std::max(segmentSize, int(kSegmentSize));
  std::vector<int16_t*>().swap(m_aChunks);
  std::vector<int16_t>().swap(m_aSegmentStore);
  if (length < 0) length = 0;
  bool ok = true;
  if (m_nStorageMode == eContiguous) {
    ok = length <= kMaxLength;
    if (ok) {
      try {
        const size_t chunks = size_t((length + kChunkSamples - 1) / kChunkSamples);
        m_aChunks.assign(chunks, nullptr);
        // An arena set by SetArena is kept and reused here.
        if (m_bOwnArena) m_pArena.reset();  // frees the chunks of before
        if (!m_pArena) {
          m_pArena = MakeArena();
          m_bOwnArena = true;
        }
      } catch (const std::exception&) {
        ok = false;
      }
    }
    m_nLength = ok ? length : 0;
  } else {
    // Segments hold the samples; the length only bounds positions.
    try {
      if (segmentCapacity < 0) throw std::bad_alloc();
      m_aSegments.reserve(size_t(segmentCapacity));
      m_nSegmentCapacity = segmentCapacity;
      // Starts up to segment size minus one past the span stay accepted: length 1000 with
      // 96-sample segments gives 1095, and AddSegment takes starts below that.
      m_nLength = std::min(length, kMaxLength) + m_nSegmentSize - 1;
    } catch (const std::exception&) {
      ok = false;
      m_nLength = 0;
    }
  }
  return ok;
}

SUserMessage CTimeSeriesInt16::MemoryErrorMessage() {
  return {"Error!", "Memory allocation error!", EPromptKind::eInfo};
}

std::shared_ptr<CChunkArena> CTimeSeriesInt16::MakeArena() {
  return std::make_shared<CChunkArena>(kChunkSamples * sizeof(int16_t));
}

int16_t* CTimeSeriesInt16::Cell(int64_t index) {
  // If Take yields null, the slot stays null and a later call tries again.
  int16_t*& chunk = m_aChunks[size_t(index / kChunkSamples)];
  if (!chunk) chunk = static_cast<int16_t*>(m_pArena->Take());
  return chunk ? chunk + index % kChunkSamples : nullptr;
}

template <class TSamples>
bool CTimeSeriesInt16::PlaceAtIndex(int64_t index, int n, const TSamples& samples) {
  // A block lying wholly before 0, or at or past the end, places nothing and still succeeds.
  if (index >= m_nLength || index <= -int64_t(n)) return true;
  // Clips to the series: index -10 with n 100 starts at i 10 and stops at min(100, length + 10).
  int64_t i = std::max<int64_t>(0, -index);
  const int64_t last = std::min<int64_t>(n, m_nLength - index);  // exclusive
  while (i < last) {
    const int64_t at = index + i;
    const int offset = int(at % kChunkSamples);
    const int count = int(std::min<int64_t>(last - i, kChunkSamples - offset));
    int16_t* cell = Cell(at);
    if (!cell) return false;
    if constexpr (std::is_same_v<TSamples, SWordSamples>) {
      // Packed little-endian words already have int16_t layout on a little-endian host, so they
      // copy as bytes.
      if (std::endian::native == std::endian::little && samples.step == 1)
        std::memcpy(cell, samples.bytes + 2 * size_t(samples.first + i), 2 * size_t(count));
      else
        for (int k = 0; k < count; ++k) cell[k] = samples[int(i) + k];
    } else {
      std::copy(samples + i, samples + i + count, cell);
    }
    i += count;
  }
  return true;
}

void CTimeSeriesInt16::CopySamples(int16_t* dest, int64_t first, int64_t count) const {
  for (int64_t i = 0; i < count;) {
    const int64_t at = first + i;
    // A segmented series holds no contiguous samples, so everything reads as zero. Before index 0,
    // zeros fill up to index 0 and the loop resumes there; at or past the end, the rest is zero.
    if (at < 0 || at >= m_nLength || m_nStorageMode != eContiguous) {
      const int64_t n = at < 0 ? std::min<int64_t>(-at, count - i) : count - i;
      std::fill(dest + i, dest + i + n, int16_t(0));
      i += n;
      continue;
    }
    const size_t c = size_t(at / kChunkSamples);
    const int offset = int(at % kChunkSamples);
    const int n = int(std::min<int64_t>(count - i, kChunkSamples - offset));
    if (const int16_t* chunk = m_aChunks[c])
      std::copy(chunk + offset, chunk + offset + n, dest + i);
    else
      std::fill(dest + i, dest + i + n, int16_t(0));
    i += n;
  }
}

const int16_t* CTimeSeriesInt16::SamplesAt(int64_t first, int64_t& count) const {
  // Untaken chunks read from this shared zero block at the same offset, so callers always get a
  // pointer.
  static const int16_t kZeros[kChunkSamples] = {};
  const int offset = int(first % kChunkSamples);
  count = std::min<int64_t>(count, kChunkSamples - offset);
  const int16_t* chunk = m_aChunks[size_t(first / kChunkSamples)];
  return chunk ? chunk + offset : kZeros + offset;
}

template <class TSamples>
bool CTimeSeriesInt16::Resample(double a, double b, int n, const TSamples& samples) {
  const double c = m_dStart, d = m_dPeriod;
  const int64_t e = m_nLength;
  const auto addShare = [this](int64_t index, double share, int16_t source) {
    if (int16_t* cell = Cell(index)) *cell = AddShare(*cell, share, source);
  };
  double h = 0.0;
  for (int i = 0; i < n; ++i) {
    // Sample i covers [l, h) in series cells. Example, series period 1 ms and block period 2.5 ms
    // with l 0: sample 0 fills cells 0 and 1 and puts half into cell 2. Sample 1 spans [2.5, 5),
    // adds the other half to cell 2 and fills cells 3 and 4.
    const double l = (i * b + a - c) / d;
    h = l + b / d;
    if (!(l < double(e) && h >= 0.0)) continue;
    const int16_t source = samples[i];
    // When l is below 0, L is -1, so no partial first cell is added and whole cells start at 0.
    int64_t L = l < 0.0 ? -1 : static_cast<int64_t>(std::floor(l));
    int64_t H = static_cast<int64_t>(std::min(std::floor(h), double(e)));
    // A sample lying within one cell adds only its fraction h - l there.
    if (L == H) {
      addShare(L, h - l, source);
      continue;
    }
    if (L < 0)
      L = -1;
    else
      addShare(L, double(L + 1) - l, source);
    if (H >= e) H = e;
    // Whole cells are overwritten, not mixed. A cell whose chunk cannot be taken is skipped, here
    // and in addShare.
    for (int64_t j = L + 1; j < H; ++j)
      if (int16_t* cell = Cell(j)) *cell = source;
    if (H < e && h > double(H)) addShare(H, h - double(H), source);
  }
  // Reports whether the last sample's end reached the series end.
  return n > 0 && h >= double(e);
}

template <class TSamples>
bool CTimeSeriesInt16::AddSegment(double offset, int n, const TSamples& samples) {
  // Spikes that lie wholly outside the series are not kept.
  const int64_t start = RoundIndex((offset - m_dStart) / m_dPeriod);
  if (start <= -int64_t(n) || start >= m_nLength) return false;
  SSegment segment;
  segment.start = start;
  segment.count = std::min(n, m_nSegmentSize);
  segment.offset = m_aSegmentStore.size();
  try {
    if (m_aSegments.size() >= size_t(m_nSegmentCapacity)) {
      // Grow the table rather than lose spikes.
      const int64_t grown = std::max<int64_t>(2 * int64_t(m_nSegmentCapacity), 64);
      if (grown > INT32_MAX / 2) return false;
      m_aSegments.reserve(size_t(grown));
      m_nSegmentCapacity = static_cast<int>(grown);
    }
    m_aSegmentStore.resize(segment.offset + size_t(segment.count));
    m_aSegments.push_back(segment);
  } catch (const std::exception&) {
    // Undoes the store's growth if push_back threw, so the store holds only samples of listed
    // segments.
    m_aSegmentStore.resize(segment.offset);
    return false;
  }
  for (int i = 0; i < segment.count; ++i) m_aSegmentStore[segment.offset + size_t(i)] = samples[i];
  m_bOrderValid = false;
  return true;
}

template <class TSamples>
bool CTimeSeriesInt16::Place(double offset, double period, int n, const TSamples& samples) {
  // An empty block succeeds only in contiguous mode; segmented mode adds no empty segment.
  if (n <= 0) return m_nStorageMode == eContiguous;
  if (m_nStorageMode == eSegmented) return AddSegment(offset, n, samples);
  if (m_nLength <= 0 || !(m_dPeriod > 0.0)) return false;
  // Only an exactly equal period copies samples straight to the rounded index; any other period
  // resamples. Segments above use the series period whatever the block's.
  if (period == m_dPeriod) return PlaceAtIndex(RoundIndex((offset - m_dStart) / m_dPeriod), n, samples);
  if (!(period > 0.0) || !std::isfinite(offset)) return false;
  return Resample(offset, period, n, samples);
}

bool CTimeSeriesInt16::AddBlock(double offset, double period, int n, const int16_t* samples) {
  if (!samples) return m_nStorageMode == eContiguous;
  return Place(offset, period, n, samples);
}

bool CTimeSeriesInt16::AddBlock(double offset, double period, int n, const SWordSamples& samples) {
  if (!samples.bytes) return m_nStorageMode == eContiguous;
  return Place(offset, period, n, samples);
}

int16_t CTimeSeriesInt16::GetSample(int64_t index) const {
  if (m_nStorageMode == eContiguous) {
    int16_t sample = 0;
    CopySamples(&sample, index, 1);
    return sample;
  }
  // Scans in table order: the first segment covering index wins.
  for (size_t i = 0; i < m_aSegments.size(); ++i) {
    const SSegment& s = m_aSegments[i];
    if (s.start <= index && index < s.start + s.count) return SegmentSamples(i)[index - s.start];
  }
  return 0;
}

void CTimeSeriesInt16::BuildOrder() const {
  if (m_bOrderValid) return;
  m_order.resize(m_aSegments.size());
  for (size_t i = 0; i < m_order.size(); ++i) m_order[i] = uint32_t(i);
  std::stable_sort(m_order.begin(), m_order.end(),
                   [this](uint32_t x, uint32_t y) { return m_aSegments[x].start < m_aSegments[y].start; });
  m_furthest.resize(m_order.size());
  // Example with segments (start, count) (0, 96), (50, 10), (200, 96): the ends are 96, 60 and
  // 296, so m_furthest is 0, 0, 2. On a tie the earlier entry is kept.
  for (size_t k = 0; k < m_order.size(); ++k) {
    const uint32_t entry = m_order[k];
    if (k == 0) {
      m_furthest[k] = entry;
      continue;
    }
    const SSegment& best = m_aSegments[m_furthest[k - 1]];
    const SSegment& here = m_aSegments[entry];
    m_furthest[k] = here.start + here.count > best.start + best.count ? entry : m_furthest[k - 1];
  }
  m_bOrderValid = true;
}

int CTimeSeriesInt16::GetSegment(int64_t start, int16_t* dest, int64_t room, int hint) const {
  if (m_nStorageMode != eSegmented || !dest || room <= 0) return 0;
  size_t entry = m_aSegments.size();
  if (hint >= 0 && size_t(hint) < m_aSegments.size() && m_aSegments[size_t(hint)].start == start) {
    // The hint counts only when no earlier entry has the same start.
    entry = size_t(hint);
  }
  BuildOrder();
  const auto it = std::lower_bound(m_order.begin(), m_order.end(), start,
                                   [this](uint32_t e, int64_t s) { return m_aSegments[e].start < s; });
  // lower_bound yields the first sorted entry with that start, which by the stable sort has the
  // lowest table index; a matching hint can only be the same or a later entry.
  if (it != m_order.end() && m_aSegments[*it].start == start) entry = std::min<size_t>(entry, *it);
  if (entry >= m_aSegments.size()) return 0;
  const int count = int(std::min<int64_t>(m_aSegments[entry].count, room));
  std::copy(SegmentSamples(entry), SegmentSamples(entry) + count, dest);
  // Returns the segment's full count even when room cut the copy short.
  return m_aSegments[entry].count;
}

int64_t CTimeSeriesInt16::Run(int16_t* dest, int64_t room, int64_t index, bool writeZeros) const {
  if (m_nStorageMode != eSegmented || !dest) return 0;
  BuildOrder();
  const auto it = std::lower_bound(m_order.begin(), m_order.end(), index,
                                   [this](uint32_t e, int64_t s) { return m_aSegments[e].start < s; });
  const size_t k = size_t(it - m_order.begin());
  const auto copy = [&](size_t entry, int64_t from, int64_t count) {
    const int64_t n = std::clamp<int64_t>(count, 0, std::max<int64_t>(room, 0));
    std::copy(SegmentSamples(entry) + from, SegmentSamples(entry) + from + n, dest);
    return count;
  };
  // A segment that began earlier and still covers index continues first.
  if (k > 0) {
    // With the BuildOrder example at index 60, k is 2 and m_furthest[1] is entry 0, which ends at
    // 96, so 36 of its samples follow from its sample 60. At index 96 nothing covers it, so 104
    // zeros lead to the start at 200.
    const uint32_t entry = m_furthest[k - 1];
    const SSegment& s = m_aSegments[entry];
    if (s.start + s.count > index) return copy(entry, index - s.start, s.start + s.count - index);
  }
  if (it == m_order.end()) return 0;
  const SSegment& next = m_aSegments[*it];
  if (next.start == index) return copy(*it, 0, next.count);
  const int64_t zeros = next.start - index;
  if (writeZeros) std::fill(dest, dest + std::clamp<int64_t>(zeros, 0, std::max<int64_t>(room, 0)), int16_t(0));
  return zeros;
}

void CTimeSeriesInt16::FillSignal(int16_t* dest, int64_t count) const {
  // Zeros are not written, since dest holds them already. Room shrinks as index grows, and a piece
  // of 0 means no segment remains.
  for (int64_t index = 0; dest && index < count;) {
    const int64_t piece = Run(dest + index, count - index, index, false);
    if (piece <= 0) break;
    index += piece;
  }
}
