#pragma once

#include <cstdint>
#include <vector>

// The time stamps of one event channel (a digital channel or a port) kept in
// a pass of a reader: the one rule every reader follows for events. An event
// is the damaged one when it breaks the sequence of its neighbours on both
// sides: stamped before the one kept last while the event that follows it
// goes on from that one, or stamped ahead of the data around it while the
// event that follows it goes on from the one kept last and stays below it.
// When the event that follows stays below the one kept last too, that one
// was stamped ahead, and the sequence goes on from the event (so does it
// when no event follows near enough to tell).
class CEventSequence {
 public:
  // ahead: the event lies beyond the data read around it
  // (SRecordingContext::IsAheadOfData); following gives the stamps of the
  // channel's next events in the file.
  template <class Following>
  bool Keeps(int64_t stamp, bool ahead, Following following) {
    if (m_nLast >= 0 && stamp < m_nLast) {
      const std::vector<int64_t> next = following();
      if (!next.empty() && next[0] >= m_nLast) return false;
    } else if (ahead) {
      const std::vector<int64_t> next = following();
      if (!next.empty() && next[0] < stamp && next[0] >= m_nLast) return false;
    }
    m_nLast = stamp;
    return true;
  }
  void Restart() { m_nLast = -1; }
  // The stamp of the event kept last (-1: none yet).
  int64_t Last() const { return m_nLast; }

 private:
  int64_t m_nLast = -1;  // -1: none kept yet
};
