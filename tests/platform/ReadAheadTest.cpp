#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/ReadAhead.h"

namespace {

// A file in memory; a read that reaches failAt stops there with a hardware error.
struct SMemorySource {
  std::vector<uint8_t> bytes;
  int64_t failAt = -1;
  std::chrono::milliseconds delay{0};
  std::atomic<int> reads{0};

  explicit SMemorySource(size_t size) : bytes(size) {
    uint32_t x = 12345;
    for (auto& b : bytes) b = static_cast<uint8_t>((x = x * 1103515245u + 12345u) >> 16);
  }
  CReadAhead::ReadFn Fn() {
    return [this](int64_t offset, void* data, size_t count, size_t& got) {
      ++reads;
      if (delay.count() > 0) std::this_thread::sleep_for(delay);
      const int64_t end = std::min<int64_t>(offset + int64_t(count), int64_t(bytes.size()));
      const bool fails = failAt >= 0 && failAt < end;
      got = size_t(std::max<int64_t>(0, (fails ? failAt : end) - offset));
      std::memcpy(data, bytes.data() + offset, got);
      return fails ? eCauseHardIO : eCauseNone;
    };
  }
  bool Same(const uint8_t* data, int64_t offset, size_t n) const {
    return std::memcmp(data, bytes.data() + offset, n) == 0;
  }
};

}  // namespace

TEST(ReadAhead, WindowsAcrossChunkBoundariesHoldTheFileBytes) {
  struct Case {
    size_t chunkBytes;
    int chunks;
    int64_t start;
  } cases[] = {{100, 2, 0}, {64, 3, 0}, {1000, 4, 37}, {40, 2, 5}, {5000, 3, 0}};
  const size_t window = 64;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.chunkBytes << " x " << c.chunks << " from " << c.start);
    SMemorySource source(3001);
    CReadAhead ahead(source.Fn(), window, c.chunkBytes, c.chunks);
    ahead.Start(c.start, int64_t(source.bytes.size()));
    // Forward steps of 1 to 64 bytes (no more than a chunk), as records of
    // varied lengths move a window.
    const int maxStep = int(std::min(window, c.chunkBytes));
    int64_t offset = c.start;
    for (int step = 0; offset < int64_t(source.bytes.size()); offset += 1 + (step++ * 13) % maxStep) {
      const uint8_t* data = nullptr;
      EFileCause cause = eCauseGeneric;
      const CReadAhead::EWindow got = ahead.Window(offset, data, cause);
      EXPECT_EQ(cause, eCauseNone);
      if (offset + int64_t(window) <= int64_t(source.bytes.size())) {
        ASSERT_EQ(got, CReadAhead::EWindow::eHit) << "at " << offset;
        EXPECT_TRUE(source.Same(data, offset, window)) << "at " << offset;
      } else {
        EXPECT_EQ(got, CReadAhead::EWindow::eMiss) << "past the end at " << offset;
      }
    }
  }
}

TEST(ReadAhead, JumpsOutsideTheHeldChunksMissUntilRestarted) {
  SMemorySource source(5000);
  CReadAhead ahead(source.Fn(), 64, 100, 3);
  const uint8_t* data = nullptr;
  EFileCause cause = eCauseNone;
  EXPECT_EQ(ahead.Window(0, data, cause), CReadAhead::EWindow::eMiss) << "not started";
  ahead.Start(1000, 5000);
  EXPECT_EQ(ahead.Window(999, data, cause), CReadAhead::EWindow::eMiss) << "before the start";
  for (int64_t at : {1010, 1150, 1260}) EXPECT_EQ(ahead.Window(at, data, cause), CReadAhead::EWindow::eHit) << at;
  EXPECT_EQ(ahead.Window(1050, data, cause), CReadAhead::EWindow::eMiss) << "a chunk already given back";
  EXPECT_EQ(ahead.Window(1560, data, cause), CReadAhead::EWindow::eMiss) << "beyond the ring";
  ahead.Start(1420, 5000);
  ASSERT_EQ(ahead.Window(1420, data, cause), CReadAhead::EWindow::eHit);
  EXPECT_TRUE(source.Same(data, 1420, 64));
  ahead.Stop();
  EXPECT_FALSE(ahead.IsRunning());
  EXPECT_EQ(ahead.Window(1430, data, cause), CReadAhead::EWindow::eMiss);
  ahead.Start(4000, 5000);  // starts again after a stop
  ASSERT_EQ(ahead.Window(4250, data, cause), CReadAhead::EWindow::eHit);
  EXPECT_TRUE(source.Same(data, 4250, 64));
}

TEST(ReadAhead, AFailedReadIsGivenAtTheFirstWindowNeedingItsBytes) {
  SMemorySource source(5000);
  source.failAt = 1234;
  CReadAhead ahead(source.Fn(), 64, 100, 3);
  ahead.Start(0, 5000);
  const uint8_t* data = nullptr;
  EFileCause cause = eCauseNone;
  int64_t offset = 0;
  for (; offset + 64 <= 1234; offset += 10) {
    ASSERT_EQ(ahead.Window(offset, data, cause), CReadAhead::EWindow::eHit) << "at " << offset;
    EXPECT_TRUE(source.Same(data, offset, 64));
  }
  EXPECT_EQ(ahead.Window(offset, data, cause), CReadAhead::EWindow::eFailed);
  EXPECT_EQ(cause, eCauseHardIO);
  EXPECT_EQ(data, nullptr);
  // Given once: the caller's own read decides what comes next.
  EXPECT_EQ(ahead.Window(offset, data, cause), CReadAhead::EWindow::eMiss);
  EXPECT_EQ(cause, eCauseNone);
}

TEST(ReadAhead, StopsAndJoinsWhileTheThreadReads) {
  SMemorySource source(1 << 16);
  source.delay = std::chrono::milliseconds(20);
  for (bool waitForARead : {false, true}) {
    const auto before = std::chrono::steady_clock::now();
    {
      CReadAhead ahead(source.Fn(), 64, 4096, 3);
      ahead.Start(0, int64_t(source.bytes.size()));
      if (waitForARead) {
        const uint8_t* data = nullptr;
        EFileCause cause = eCauseNone;
        ASSERT_EQ(ahead.Window(5000, data, cause), CReadAhead::EWindow::eHit);
        ahead.Start(20000, int64_t(source.bytes.size()));  // restarted while reading
      }
    }  // destroyed with a read under way
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));
  }
  EXPECT_GT(source.reads.load(), 0);
}
