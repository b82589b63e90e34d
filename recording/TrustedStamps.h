#pragma once

#include <cstdint>

// The time stamps the recording's trusted span allows the items of one
// channel or port, at its rate (CSetBoards::SetTrustedSpan); every stamp
// until a span is set.
struct STrustedStamps {
  bool any = true;
  uint32_t first = 0;  // the span's, one stamp wider each side (rounding)
  uint32_t last = UINT32_MAX;
  uint32_t start = 0;  // the span's own first stamp
  uint32_t lead = 0;   // the first stamp an erase item may hold (STrustedSpan::lead before first)

  // Whether samples from..to lie wholly outside the stamps allowed (whatever any says).
  bool Excludes(int64_t from, int64_t to) const { return to < int64_t(first) || from > int64_t(last); }
  // Whether an item of samples from..to has a damaged stamp.
  bool Refuses(int64_t from, int64_t to) const { return !any && Excludes(from, to); }
  // Whether an erase item of samples from..to contradicts itself (from after
  // to) or the span: either stamp outside it, the first one in the lead
  // before it allowed.
  bool RefusesErase(int64_t from, int64_t to) const {
    return from > to || (!any && (from < int64_t(lead) || to > int64_t(last)));
  }
  // Whether samples up to last lie wholly before the span itself.
  bool Precedes(int64_t last) const { return !any && last < int64_t(start); }
};
