#pragma once

// The samples of a continuous channel read so far in a pass, as runs of
// sample indexes. A channel's blocks tile its time line: a block whose
// samples fall on samples read before carries a damaged stamp.

#include <cstdint>
#include <utility>
#include <vector>

class CSampleClaims {
 public:
  void Clear() { m_runs.clear(); }
  // Claims the samples first..last (last >= first); false, claiming
  // nothing, when any of them was claimed before.
  bool Claim(int64_t first, int64_t last);

 private:
  std::vector<std::pair<int64_t, int64_t>> m_runs;
};
