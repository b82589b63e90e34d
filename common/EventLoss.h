#pragma once

#include <cstdint>

// Events of event channels (digital channels, ports saved always) and spikes
// that the writer engine could not place in its files, by what kept them out.
struct SEventLoss {
  uint64_t behind = 0;     // stamped before an event of their channel already written
  uint64_t outside = 0;    // stamped before the file's start, or left queued when the input ended
  uint64_t pushedOut = 0;  // pushed out of a full queue

  uint64_t Total() const { return behind + outside + pushedOut; }
  SEventLoss& operator+=(const SEventLoss& other) {
    behind += other.behind;
    outside += other.outside;
    pushedOut += other.pushedOut;
    return *this;
  }
  // The events lost since earlier was taken.
  SEventLoss Since(const SEventLoss& earlier) const {
    return {behind - earlier.behind, outside - earlier.outside, pushedOut - earlier.pushedOut};
  }
};
