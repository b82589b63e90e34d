// The byte ring and the placement of a whole series into another buffer.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "recording/CyclicBuffer.h"
#include "recording/TimeSeries.h"

namespace {

std::string Dumped(const CCyclicBuffer& ring) {
  std::FILE* f = std::tmpfile();
  ring.Dump(f);
  std::rewind(f);
  char text[256] = {};
  const size_t n = std::fread(text, 1, sizeof text - 1, f);
  std::fclose(f);
  return std::string(text, n);
}

TEST(CyclicBuffer, PutAndGetWrapAroundAndReportFullAndEmpty) {
  CCyclicBuffer ring;
  uint32_t count = 3;
  const uint8_t abc[] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i'};
  EXPECT_EQ(ring.GetFreeSize(), -2);
  EXPECT_EQ(ring.Put(abc, count), -2);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(Dumped(ring), "NULL Buffer\n");
  EXPECT_EQ(ring.Create(0), 1);
  ASSERT_EQ(ring.Create(8), 0);
  EXPECT_EQ(ring.Create(8), 50);
  EXPECT_EQ(Dumped(ring), "Empty buffer\n");

  count = 6;
  ASSERT_EQ(ring.Put(abc, count), 0);
  EXPECT_EQ(ring.GetFreeSize(), 2);
  uint8_t out[9] = {};
  count = 4;
  ASSERT_EQ(ring.Get(out, count), 0);
  EXPECT_EQ(std::string(out, out + 4), "abcd");
  // Five more wrap past the end; only what fits goes in.
  count = 9;
  ASSERT_EQ(ring.Put(abc, count), 0);
  EXPECT_EQ(count, 6u);
  EXPECT_EQ(ring.GetFreeSize(), 0);
  count = 1;
  EXPECT_EQ(ring.Put(abc, count), 7);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(Dumped(ring), "101 102 97 98 99 100 101 102 \n");
  count = 9;
  ASSERT_EQ(ring.Get(out, count), 0);
  EXPECT_EQ(count, 8u);
  EXPECT_EQ(std::string(out, out + 8), "efabcdef");
  EXPECT_EQ(ring.GetFreeSize(), 8);
  count = 1;
  EXPECT_EQ(ring.Get(out, count), 7);
  EXPECT_EQ(count, 0u);

  std::FILE* sink = std::tmpfile();
  EXPECT_TRUE(ring.SelfTest(sink));
  std::fclose(sink);
}

TEST(TimeSeriesResampleInto, PlacesTheSeriesAsABlockOfTheTarget) {
  CTimeSeriesInt16 series;
  ASSERT_TRUE(series.Init(0.0, 0.001, 4, CTimeSeriesInt16::eContiguous, 0));
  const int16_t samples[] = {10, 20, 30, 40};
  ASSERT_TRUE(series.AddBlockRecord({0.0, 0.001, 4, samples}));
  std::vector<SUserMessage> shown;
  const FShowUserMessage show = [&](const SUserMessage& message) { shown.push_back(message); };

  // Twice the period: each target sample adds half of two source samples.
  int16_t halves[2] = {0, 0};
  EXPECT_TRUE(series.ResampleInto(0.0, 0.002, 2, halves, show));
  EXPECT_EQ(halves[0], 15);  // 0.5 x 10 + 0.5 x 20
  EXPECT_EQ(halves[1], 35);  // 0.5 x 30 + 0.5 x 40
  // The same period, two samples later: a plain copy of what overlaps.
  int16_t later[3] = {-1, -1, -1};
  EXPECT_TRUE(series.ResampleInto(0.002, 0.001, 3, later, show));
  EXPECT_EQ(later[0], 30);
  EXPECT_EQ(later[1], 40);
  EXPECT_EQ(later[2], -1);
  EXPECT_FALSE(series.ResampleInto(0.0, 0.001, 0, later, show));
  EXPECT_TRUE(shown.empty());
}

}  // namespace
