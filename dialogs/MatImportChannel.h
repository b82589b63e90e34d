#pragma once

// One channel of the MATLAB import as its reading hands it on, the samples
// as the map file stores them, and the order in which the blocks of all the
// channels go into the map file.

#include <cstddef>
#include <cstdint>
#include <vector>

inline constexpr size_t kImportNameChars = 51;

struct SImportChannel {
  double rateKHz = 0.0;
  double startSeconds = 0.0;
  uint32_t sampleCount = 0;
  char name[kImportNameChars + 1] = {};  // Windows-1252 bytes
};

// A sample as stored: NaN gives 0; otherwise truncated toward zero (beyond
// the 64-bit range: its limit) and kept as its low 16 bits.
int16_t ImportedSample(double value);

// Samples per block of each channel: the rule the program uses for channel
// blocks, with the 1.25 us clock and the lowest rate starting from 800 kHz.
std::vector<int> ImportBlockSizes(const std::vector<double>& ratesKHz);

// Calls visit(channel, first, count) for every block in the order the map
// file holds them: pass after pass, each channel with samples left giving
// its next block. Stops when visit returns false (and returns false then).
template <typename Visit>
bool ForEachImportBlock(const std::vector<uint32_t>& counts, const std::vector<int>& blockSizes, Visit&& visit) {
  std::vector<uint32_t> positions(counts.size(), 0);
  bool left = true;
  while (left) {
    left = false;
    for (size_t j = 0; j < counts.size(); ++j) {
      if (positions[j] >= counts[j]) continue;
      const uint32_t block = static_cast<uint32_t>(blockSizes[j] > 0 ? blockSizes[j] : 1);
      const uint32_t n = counts[j] - positions[j] < block ? counts[j] - positions[j] : block;
      if (!visit(j, positions[j], n)) return false;
      positions[j] += n;
      if (positions[j] < counts[j]) left = true;
    }
  }
  return true;
}
