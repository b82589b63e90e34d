#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "merging/MergeScan.h"

namespace {

// Scan results set directly: recordings with their times and rates, and
// channels with their first and last sample per recording.
struct SAlignRig {
  std::vector<SDataFileInfo> rows;
  CMergeScan scan{rows};

  void Recording(double start, double end, float minRate, float maxRate) {
    SDataSorvaleInfo info;
    info.m_dStartTime = start;
    info.m_dEndTime = end;
    info.m_fMinRate = minRate;
    info.m_fMaxRate = maxRate;
    scan.Scanned().push_back(info);
  }
  void Channel(float rateKHz, std::vector<SChannelInfoInFile> files) {
    SChannelInfo c;
    c.m_fRate = rateKHz;
    c.m_aFiles = std::move(files);
    scan.Channels().push_back(c);
  }
};

}  // namespace

TEST(MergeAlignment, NextRecordingStartsOneSampleAfterThePreviousEnd) {
  // 1000 samples at 20 kHz from time 0 in both recordings.
  SAlignRig rig;
  const double end = 999.0 / 20000;
  rig.Recording(0, end, 20, 20);
  rig.Recording(0, end, 20, 20);
  rig.Channel(20, {{0, end}, {0, end}});
  EXPECT_NEAR(rig.scan.AlignConsecutiveStart(1, 0), 1.0 / 20000, 1e-12);
  // An entered gap of 2.5 s: the first candidate, one sample before
  // E + 2.5 s (50998 / 20000 s), already fits.
  EXPECT_NEAR(rig.scan.AlignConsecutiveStart(1, 2.5), (50998.0 - 999.0) / 20000, 1e-12);
  // A negative gap counts as 0.
  EXPECT_NEAR(rig.scan.AlignConsecutiveStart(1, -4), 1.0 / 20000, 1e-12);
  EXPECT_EQ(rig.scan.AlignConsecutiveStart(2, 0), 0.0);
  // The first recording keeps its own start when asked to.
  rig.scan.Scanned()[0].m_dStartTime = 0.125;
  rig.scan.SetUseFirstFileStart(true);
  EXPECT_EQ(rig.scan.AlignConsecutiveStart(0, 3), 0.125);
}

TEST(MergeAlignment, EveryChannelLandsOnItsOwnGrid) {
  // 30 kHz and 1 kHz channels; the 1 kHz one starts 0.3 ms after the 30 kHz
  // one. Candidates n / 30000 s from 29910 on: n must pass the 30 kHz
  // channel's last sample (n >= 30000) and put the 1 kHz sample on its grid
  // (0.3 + n / 30 whole: n = 21 mod 30), so n = 30021.
  SAlignRig rig;
  rig.Recording(0, 1.0, 1, 30);
  rig.Recording(0, 0.5, 1, 30);
  rig.Channel(30, {{0, 1.0 - 1.0 / 30000}, {0, 0.5}});
  rig.Channel(1, {{0.0003, 0.999}, {0.0003, 0.4}});
  EXPECT_NEAR(rig.scan.AlignConsecutiveStart(1, 0), 21.0 / 30000, 1e-9);
  // 0.35 ms apart no candidate fits: the entered gap is kept.
  rig.scan.Channels()[1].m_aFiles[1].m_dFirst = 0.00035;
  EXPECT_EQ(rig.scan.AlignConsecutiveStart(1, 0.25), 0.25);
}

TEST(MergeAlignment, ARecordingWithoutDataUsesTheKnownRates) {
  // Without data the second recording has no rates (-1, 0): only the first
  // one's 20 kHz count, and with nothing to fit the search stops at its
  // start, three samples before the previous end.
  SAlignRig rig;
  const double end = 999.0 / 20000;
  rig.Recording(0, end, 20, 20);
  rig.Recording(99999999.99999, -99999999.99999, -1, 0);
  rig.Channel(20, {{0, end}});
  EXPECT_NEAR(rig.scan.AlignConsecutiveStart(1, 0), -3.0 / 20000, 1e-12);
  // A previous recording shorter than three samples starts the search at 0.
  SAlignRig tiny;
  tiny.Recording(0, 1.0 / 20000, 20, 20);
  tiny.Recording(0, 1.0, 20, 20);
  EXPECT_NEAR(tiny.scan.AlignConsecutiveStart(1, 0), -1.0 / 20000, 1e-12);
}

// Times and rates whose sample counts no recording holds give no candidates:
// the entered gap stands.
TEST(MergeAlignment, CountsOutOfRangeKeepTheEnteredGap) {
  struct SCase {
    const char* what;
    double previousEnd;
    float fastest;
    double gap;
  } cases[] = {
      {"end not a number", std::nan(""), 20, 0.5},
      {"end far beyond", 1e303, 20, 0.5},
      {"infinite rate", 1.0, std::numeric_limits<float>::infinity(), 0.25},
      {"gap far beyond", 1.0, 20, 1e300},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    SAlignRig rig;
    rig.Recording(0, c.previousEnd, 20, c.fastest);
    rig.Recording(0, 1.0, 20, 20);
    rig.Channel(20, {{0, 1.0}, {0, 1.0}});
    EXPECT_EQ(rig.scan.AlignConsecutiveStart(1, c.gap), c.gap);
  }
}
