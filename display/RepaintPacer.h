#pragma once

#include <chrono>

// When the segmentation window repaints for new segments: repaints asked
// for are merged, and the next one comes no sooner than its cost allows,
// so that painting takes at most kShare of the window's thread (the run's
// records keep coming much faster than anyone can look at them). Other
// repaints (a click, a drag, the run pausing or ending) wait no longer
// than kMinSpacing, and none waits longer than kMaxSpacing: what the
// window shows is never older than that.
class CRepaintPacer {
 public:
  using Duration = std::chrono::steady_clock::duration;
  static constexpr std::chrono::milliseconds kMinSpacing{40};
  static constexpr std::chrono::milliseconds kMaxSpacing{250};
  static constexpr double kShare = 0.02;

  // A paint took this long (smoothed over the last few).
  void NotePaint(Duration cost);
  // From the end of one paint to the next one that new segments ask for.
  std::chrono::milliseconds SegmentSpacing() const;

 private:
  Duration m_cost{};
};
