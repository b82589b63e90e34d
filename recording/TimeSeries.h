#pragma once

// A 16-bit sample series over an export span, filled block by block at each
// block's time. Contiguous mode keeps one buffer for the whole span; segmented
// mode keeps each block as a short segment with its start index (spikes).

#include <cstddef>
#include <cstdint>
#include <vector>

#include <memory>

#include "platform/UserMessage.h"
#include "platform/ZeroedMemory.h"

// Samples read from little-endian 16-bit words in place: sample i is the
// word first + i x step.
struct SWordSamples {
  const uint8_t* bytes = nullptr;
  int first = 0;
  int step = 1;
  int16_t operator[](int i) const;
};

// One block for AddBlockRecord: its first sample's offset from the export
// start and its sample period in seconds, and its samples.
struct SSeriesBlock {
  double offset = 0.0;
  double period = 0.0;
  int count = 0;
  const int16_t* samples = nullptr;
};

class CTimeSeriesInt16 {
 public:
  enum EStorageMode { eContiguous = 0, eSegmented = 1 };
  static constexpr int kSegmentSize = 96;
  static constexpr int kChunkSamples = 4096;
  // Most samples a series may hold: what one MAT 5 variable of 16-bit samples
  // can carry (just under 2 GiB).
  static constexpr int64_t kMaxLength = (int64_t(1) << 30) - 64;

  // Contiguous: length zeroed samples, kept in pieces of kChunkSamples that
  // are made when a sample is placed in them, so a long span holding few
  // samples costs little. Segmented: a
  // table of segmentCapacity entries (it grows when they run out) of at most
  // segmentSize samples each (at least kSegmentSize); a segment takes only
  // the samples it holds. false when the series cannot be made (the caller
  // shows MemoryErrorMessage); it is then empty.
  bool Init(double start, double period, int64_t length, int mode, int segmentCapacity,
            int segmentSize = kSegmentSize);
  // "Memory allocation error!" under "Error!".
  static SUserMessage MemoryErrorMessage();
  // The arena the contiguous chunks come from, shared by the series of one
  // export (a series without one makes its own). Set before Init.
  void SetArena(std::shared_ptr<CChunkArena> arena) {
    m_pArena = std::move(arena);
    m_bOwnArena = false;
  }
  static std::shared_ptr<CChunkArena> MakeArena();

  // Places n samples whose first one lies offset seconds after the export
  // start, spaced by period seconds.
  bool AddBlock(double offset, double period, int n, const int16_t* samples);
  bool AddBlock(double offset, double period, int n, const SWordSamples& samples);

  bool AddBlockRecord(const SSeriesBlock& block) { return AddBlock(block.offset, block.period, block.count, block.samples); }

  int16_t GetSample(int64_t index) const;
  int64_t GetLength() const { return m_nLength; }
  int GetStorageMode() const { return m_nStorageMode; }
  int GetSegmentCount() const { return static_cast<int>(m_aSegments.size()); }
  int GetSegmentCapacity() const { return m_nSegmentCapacity; }
  int GetSegmentSize() const { return m_nSegmentSize; }
  double GetPeriod() const { return m_dPeriod; }

  // Copies the segment that starts at start (the first in table order; the
  // search tries entry hint first) into dest, at most room samples. Returns
  // its sample count (0 when none starts there).
  int GetSegment(int64_t start, int16_t* dest, int64_t room, int hint) const;
  // The piece of the continuous signal made of the segments that begins at
  // index: a segment's samples, or zeros up to the next segment. Writes at
  // most room samples and returns the piece's length; 0 when no segment lies
  // at or after index. Where segments overlap, the one that began first keeps
  // its samples to its end and the other continues after it.
  int64_t GetRun(int16_t* dest, int64_t room, int64_t index) const {
    return Run(dest, room, index, true);
  }
  // The whole continuous signal of the segments, count samples, into dest
  // that holds zeros already (only the segments' samples are written).
  void FillSignal(int16_t* dest, int64_t count) const;

  // Contiguous: copies samples first .. first + count - 1 into dest (zeros
  // where none was placed or outside the series).
  void CopySamples(int16_t* dest, int64_t first, int64_t count) const;
  // Contiguous: the samples from first on (0 <= first < length) where they
  // lie, zeros where none was placed; count is lowered to how many lie
  // together there.
  const int16_t* SamplesAt(int64_t first, int64_t& count) const;

 private:
  struct SSegment {
    int64_t start = 0;   // index in the series
    int count = 0;       // samples stored
    size_t offset = 0;   // of the first sample in the store
  };
  template <class TSamples>
  bool Place(double offset, double period, int n, const TSamples& samples);
  template <class TSamples>
  bool AddSegment(double offset, int n, const TSamples& samples);
  template <class TSamples>
  bool PlaceAtIndex(int64_t index, int n, const TSamples& samples);
  template <class TSamples>
  bool Resample(double offset, double period, int n, const TSamples& samples);
  int64_t Run(int16_t* dest, int64_t room, int64_t index, bool writeZeros) const;
  void BuildOrder() const;
  // The sample at index (0 .. m_nLength - 1) for writing; its chunk is
  // taken when needed. Null when memory runs out.
  int16_t* Cell(int64_t index);
  const int16_t* SegmentSamples(std::size_t entry) const { return m_aSegmentStore.data() + m_aSegments[entry].offset; }

  double m_dStart = 0.0;
  double m_dPeriod = 0.0;
  int64_t m_nLength = 0;
  // Contiguous mode: the chunks of zeros, null until a sample lands in one.
  std::vector<int16_t*> m_aChunks;
  std::shared_ptr<CChunkArena> m_pArena;
  bool m_bOwnArena = false;
  int m_nStorageMode = eContiguous;
  int m_nSegmentCapacity = 0;
  int m_nSegmentSize = kSegmentSize;
  std::vector<SSegment> m_aSegments;
  std::vector<int16_t> m_aSegmentStore;
  // Segment entries sorted by start (table order among equal starts), and
  // the entry reaching furthest among the first k + 1 of them.
  mutable std::vector<uint32_t> m_order;
  mutable std::vector<uint32_t> m_furthest;
  mutable bool m_bOrderValid = false;
};

// Nearest whole number of x, halves upwards (floor(x + 0.5)), held to the
// 64-bit range; NaN gives 0.
int64_t RoundIndex(double x);
