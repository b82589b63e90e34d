#pragma once

#include <cstdint>

// The time stamps the recording's trusted span allows the items of one
// channel or port, at its rate (CSetBoards::SetTrustedSpan); every stamp
// until a span is set.
struct STrustedStamps {
  bool any = true;
  uint32_t first = 0;
  uint32_t last = UINT32_MAX;

  // Whether samples from..to lie wholly outside the stamps allowed (whatever any says).
  bool Excludes(int64_t from, int64_t to) const { return to < int64_t(first) || from > int64_t(last); }
  // Whether an item of samples from..to has a damaged stamp.
  bool Refuses(int64_t from, int64_t to) const { return !any && Excludes(from, to); }
};
