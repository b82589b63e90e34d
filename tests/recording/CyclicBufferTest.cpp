// The byte ring.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "recording/CyclicBuffer.h"

namespace {

// Dump writes to a stream, so it goes to a temporary file that is read back, at most 255 bytes.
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
  // Before Create, GetFreeSize and Put give -2 and Put sets count to 0; Create gives 1 for size 0
  // and 50 when the ring already exists.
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
  // Two bytes remain after the Get, so six of the nine fit, wrapping over the end of the eight
  // slots, and count returns what went in; a Put on the full ring then gives 7.
  ASSERT_EQ(ring.Put(abc, count), 0);
  EXPECT_EQ(count, 6u);
  EXPECT_EQ(ring.GetFreeSize(), 0);
  count = 1;
  EXPECT_EQ(ring.Put(abc, count), 7);
  EXPECT_EQ(count, 0u);
  // Dump lists the eight held bytes as decimal character codes, oldest first: e and f, then a to
  // f.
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

}  // namespace
