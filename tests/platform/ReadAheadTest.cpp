#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/ReadAhead.h"

namespace {

// A file in memory. A read first waits delayMs(offset) milliseconds; one that
// reaches failAt stops there with a hardware error; a waiting one that reaches
// cutAt stops there as at the end of the file (cut while it waited).
struct SMemorySource {
  std::vector<uint8_t> bytes;
  int64_t failAt = -1;
  int64_t cutAt = -1;
  std::function<int(int64_t offset)> delayMs = [](int64_t) { return 0; };
  std::atomic<int> reads{0};
  std::mutex mutex;
  std::vector<int64_t> finished;  // offsets of the reads in the order they ended

  explicit SMemorySource(size_t size) : bytes(size) {
    uint32_t x = 12345;
    for (auto& b : bytes) b = static_cast<uint8_t>((x = x * 1103515245u + 12345u) >> 16);
  }
  CReadAhead::ReadFn Fn() {
    return [this](int64_t offset, void* data, size_t count, size_t& got) {
      ++reads;
      const int delay = delayMs(offset);
      if (delay > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delay));
      int64_t end = std::min<int64_t>(offset + int64_t(count), int64_t(bytes.size()));
      if (delay > 0 && cutAt >= 0 && cutAt < end) end = std::max(cutAt, offset);
      const bool fails = failAt >= 0 && failAt < end;
      got = size_t(std::max<int64_t>(0, (fails ? failAt : end) - offset));
      std::memcpy(data, bytes.data() + offset, got);
      std::lock_guard<std::mutex> lock(mutex);
      finished.push_back(offset);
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
    int threads;
    int64_t start;
  } cases[] = {{100, 2, 1, 0},  {64, 3, 1, 0},   {1000, 4, 1, 37}, {40, 2, 1, 5},  {5000, 3, 1, 0},
               {100, 3, 2, 0},  {64, 6, 3, 11}, {40, 4, 3, 5},    {1000, 5, 4, 37}};
  const size_t window = 64;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.chunkBytes << " x " << c.chunks << " by " << c.threads << " from "
                                    << c.start);
    SMemorySource source(3001);
    CReadAhead ahead(source.Fn(), window, c.chunkBytes, c.chunks, c.threads);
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

TEST(ReadAhead, ChunksFinishedOutOfOrderAreServedInOrder) {
  SMemorySource source(2500);
  source.delayMs = [](int64_t offset) { return offset / 100 % 2 == 0 ? 3 : 0; };  // even chunks are slow
  CReadAhead ahead(source.Fn(), 64, 100, 6, 3);
  ahead.Start(0, 2500);
  for (int64_t offset = 0; offset + 64 <= 2500; offset += 7) {
    const uint8_t* data = nullptr;
    EFileCause cause = eCauseNone;
    ASSERT_EQ(ahead.Window(offset, data, cause), CReadAhead::EWindow::eHit) << "at " << offset;
    ASSERT_TRUE(source.Same(data, offset, 64)) << "at " << offset;
  }
  std::lock_guard<std::mutex> lock(source.mutex);
  EXPECT_FALSE(std::is_sorted(source.finished.begin(), source.finished.end())) << "the reads ended in order";
}

// Chunks 11 and 12 read slowly and meet a failure or the cut end of the file
// at 1250, while a third thread reads chunk 13 whole: the consumer sees the
// stream a single reader would give.
TEST(ReadAhead, ABreakInOneThreadEndsTheStreamThereWhileAnotherIsAhead) {
  for (bool failed : {true, false}) {
    SCOPED_TRACE(failed ? "failed read" : "file cut short");
    SMemorySource source(3000);
    (failed ? source.failAt : source.cutAt) = 1250;
    source.delayMs = [](int64_t offset) { return offset >= 1100 && offset < 1300 ? 30 : 0; };
    CReadAhead ahead(source.Fn(), 64, 100, 4, 3);
    ahead.Start(0, 3000);
    const uint8_t* data = nullptr;
    EFileCause cause = eCauseNone;
    for (int64_t offset = 0; offset < 1100; offset += 10) {
      ASSERT_EQ(ahead.Window(offset, data, cause), CReadAhead::EWindow::eHit) << "at " << offset;
      ASSERT_TRUE(source.Same(data, offset, 64)) << "at " << offset;
    }
    // Chunk 13 is in the ring and read whole, but lies past the break.
    EXPECT_EQ(ahead.Window(1310, data, cause), failed ? CReadAhead::EWindow::eFailed : CReadAhead::EWindow::eMiss);
    EXPECT_EQ(cause, failed ? eCauseHardIO : eCauseNone);
    std::lock_guard<std::mutex> lock(source.mutex);
    EXPECT_NE(std::find(source.finished.begin(), source.finished.end(), 1300), source.finished.end());
  }
}

// A restart while an older stream's slow read fills a chunk: the new stream's
// reader of that chunk waits for it, so the old bytes never land in the new one.
TEST(ReadAhead, ARestartNeverServesBytesOfTheOlderStream) {
  SMemorySource source(5000);
  source.delayMs = [](int64_t offset) { return offset < 100 ? 30 : 0; };
  CReadAhead ahead(source.Fn(), 64, 100, 4, 3);
  ahead.Start(0, 5000);
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ahead.Start(2000, 5000);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  for (int64_t offset = 2000; offset + 64 <= 2600; offset += 13) {
    const uint8_t* data = nullptr;
    EFileCause cause = eCauseNone;
    ASSERT_EQ(ahead.Window(offset, data, cause), CReadAhead::EWindow::eHit) << "at " << offset;
    ASSERT_TRUE(source.Same(data, offset, 64)) << "at " << offset;
  }
}

TEST(ReadAhead, StopsAndJoinsWhileTheThreadReads) {
  SMemorySource source(1 << 16);
  source.delayMs = [](int64_t) { return 20; };
  for (int threads : {1, 3}) {
    for (bool waitForARead : {false, true}) {
      SCOPED_TRACE(testing::Message() << threads << " threads");
      const auto before = std::chrono::steady_clock::now();
      {
        CReadAhead ahead(source.Fn(), 64, 4096, 4, threads);
        ahead.Start(0, int64_t(source.bytes.size()));
        if (waitForARead) {
          const uint8_t* data = nullptr;
          EFileCause cause = eCauseNone;
          ASSERT_EQ(ahead.Window(5000, data, cause), CReadAhead::EWindow::eHit);
          ahead.Start(20000, int64_t(source.bytes.size()));  // restarted while reading
        }
      }  // destroyed with reads under way
      EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));
    }
  }
  EXPECT_GT(source.reads.load(), 0);
}
