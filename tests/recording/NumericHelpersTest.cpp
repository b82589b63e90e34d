/*
 * Checks the numeric helpers of the recording code against worked values. It covers a sample count
 * split into a 16-bit wrap count and a 32-bit low part, conversions between time and samples, the
 * rate divider exponent, block-length fitting, rounding and power helpers, and status texts cut to
 * fit a buffer.
 */
#include <gtest/gtest.h>

#include "recording/NumericHelpers.h"

TEST(NumericHelpers, SplitSampleCount) {
  struct Case {
    int64_t count;
    uint16_t wraps;
    uint32_t low;
  };
  // One wrap unit is 0xFFFFFFFF, not 2^32: 0x100000000 is one unit plus 1, which gives wraps 1 and
  // low 1.
  const Case cases[] = {
      {0, 0, 0},
      {0xFFFFFFFFll, 0, 0xFFFFFFFFu},
      {0x100000000ll, 1, 1},
      {2 * 0xFFFFFFFFll + 5, 2, 5},
      {2 * 0xFFFFFFFFll, 1, 0xFFFFFFFFu},   // low stays in 1..0xFFFFFFFF above the first unit
      {-1, 0, 0xFFFFFFFFu},                  // negative counts keep their low 32 bits
      {65536 * 0xFFFFFFFFll + 3, 0, 3},      // the wrap count is kept modulo 65536
  };
  for (const Case& c : cases) {
    // Preset to 99 so each case proves that both outputs are written.
    uint16_t wraps = 99;
    uint32_t low = 99;
    EXPECT_EQ(SplitSampleCount(c.count, wraps, low), 0);
    EXPECT_EQ(wraps, c.wraps) << c.count;
    EXPECT_EQ(low, c.low) << c.count;
  }
  EXPECT_EQ(JoinSampleCount(3, 7), 7u);
}

TEST(NumericHelpers, TimeAndSampleConversions) {
  uint16_t wraps;
  uint32_t low;
  // 1.5 s at 44000 samples per second is 66000 samples.
  TimeToSplitSampleCount(wraps, low, 1.5, 44000.0);
  EXPECT_EQ(wraps, 0);
  EXPECT_EQ(low, 66000u);
  TimeToSplitSampleCount(wraps, low, 0.00001, 44000.0);  // 0.44 rounds to 0
  EXPECT_EQ(low, 0u);
  EXPECT_DOUBLE_EQ(SampleCountToTime(66000u, 44000.0), 1.5);
  EXPECT_DOUBLE_EQ(SampleCountToTime(uint16_t{2}, 66000u, 44000.0), 1.5);
}

TEST(NumericHelpers, RateDividerExponent) {
  EXPECT_EQ(GetRateDividerExponent(44.0f, 1.25f), 5);
  EXPECT_EQ(GetRateDividerExponent(800.0f, 1.25f), 0);
  EXPECT_EQ(GetRateDividerExponent(0.0f, 1.25f), 16);
  EXPECT_EQ(GetRateDividerExponent(1.375f, 1.25f), 10);  // 800000 / 2^10 = 781 <= 1376
}

TEST(NumericHelpers, FitBlockLength) {
  int companion = 4, length = 0;
  EXPECT_EQ(FitBlockLength(companion, length, 5, 5), 62);
  EXPECT_EQ(length, 62);
  EXPECT_EQ(companion, 64);

  companion = 4;
  EXPECT_EQ(FitBlockLength(companion, length, 12, 10), 0);  // negative exponent difference
  EXPECT_EQ(companion, 4);
}

TEST(NumericHelpers, SmallHelpers) {
  // A tiny excess over a whole number is taken as that number; a clear excess rounds up.
  EXPECT_EQ(RoundUpWithTolerance(2.0000005), 2.0);
  EXPECT_EQ(RoundUpWithTolerance(2.3), 3.0);
  EXPECT_EQ(RoundUpWithTolerance(2.0), 2.0);
  EXPECT_DOUBLE_EQ(IntPower(2.0, 10), 1024.0);
  EXPECT_DOUBLE_EQ(IntPower(2.0, -2), 0.25);
  EXPECT_DOUBLE_EQ(IntPower(3.0, 0), 1.0);
  int count = 4, length = 2000;
  // The length is halved while it is above 900 and count doubles each time: 2000 to 1000 to 500,
  // and 4 to 8 to 16.
  HalveAbove900(count, length);
  EXPECT_EQ(count, 16);
  EXPECT_EQ(length, 500);
  // Returns the index of the last '/', or -1 when there is none.
  EXPECT_EQ(FindLastChar("a/b/c", '/'), 3);
  EXPECT_EQ(FindLastChar("abc", '/'), -1);
}

TEST(NumericHelpers, WriteStatusText) {
  char buf[16];
  // A null buffer or a zero size writes nothing and returns 0.
  EXPECT_EQ(WriteStatusText(0, nullptr, 10), 0);
  EXPECT_EQ(WriteStatusText(0, buf, 0), 0);
  EXPECT_EQ(WriteStatusText(-2, buf, sizeof buf), 1);
  EXPECT_STREQ(buf, "Null pointer");
  EXPECT_EQ(WriteStatusText(12345, buf, sizeof buf), 1);
  EXPECT_STREQ(buf, "Undefined error");
  // A 16-byte buffer holds 15 characters plus the terminator.
  EXPECT_EQ(WriteStatusText(-4, buf, sizeof buf), 1);  // cut to the buffer
  EXPECT_STREQ(buf, "there is insuff");
}
