// The bounded queue between a run's worker and the segmentation-results
// window: records come out whole and in order, a full queue holds the
// worker back, and closing it lets a waiting worker go.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "postprocessing/DisplayRecordQueue.h"

namespace {

// A record of 16 bytes holding its number.
std::vector<uint8_t> Record(uint32_t number) {
  std::vector<uint8_t> bytes(16, 0);
  for (int k = 0; k < 4; ++k) bytes[k] = static_cast<uint8_t>(number >> (8 * k));
  bytes[15] = 0xAB;
  return bytes;
}

uint32_t NumberOf(const uint8_t* record) {
  return uint32_t(record[0]) | uint32_t(record[1]) << 8 | uint32_t(record[2]) << 16 | uint32_t(record[3]) << 24;
}

TEST(DisplayRecordQueue, AFullQueueHoldsTheWorkerBackAndEveryRecordComesOutInOrder) {
  constexpr size_t kCapacity = 10 * (4 + 16);  // ten records
  CDisplayRecordQueue queue(kCapacity);
  queue.Open();
  constexpr uint32_t kRecords = 5000;
  std::atomic<uint32_t> pushed{0};
  std::thread worker([&] {
    for (uint32_t i = 0; i < kRecords; ++i) {
      const std::vector<uint8_t> record = Record(i);
      ASSERT_TRUE(queue.Push(record.data(), record.size()));
      ++pushed;
    }
  });
  // Nobody takes: the worker stops at the tenth record.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(pushed.load(), 10u);
  EXPECT_EQ(queue.HeldBytes(), kCapacity);

  std::vector<uint32_t> taken;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (taken.size() < kRecords && std::chrono::steady_clock::now() < end) {
    queue.Drain([&](const uint8_t* record) {
      EXPECT_EQ(record[15], 0xAB);
      taken.push_back(NumberOf(record));
    });
    EXPECT_LE(queue.HeldBytes(), kCapacity);
  }
  worker.join();
  ASSERT_EQ(taken.size(), kRecords);
  for (uint32_t i = 0; i < kRecords; ++i) ASSERT_EQ(taken[i], i);
}

TEST(DisplayRecordQueue, ClosingLetsAWaitingWorkerGoAndDropsLaterRecords) {
  CDisplayRecordQueue queue(4 + 16);
  const std::vector<uint8_t> record = Record(7);
  EXPECT_FALSE(queue.Push(record.data(), record.size()));  // not opened yet
  queue.Open();
  ASSERT_TRUE(queue.Push(record.data(), record.size()));
  std::atomic<int> result{-1};
  std::thread worker([&] { result = queue.Push(record.data(), record.size()) ? 1 : 0; });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(result.load(), -1);  // waiting for room
  queue.Close();
  worker.join();
  EXPECT_EQ(result.load(), 0);
  // A record larger than the whole queue goes into an empty one.
  CDisplayRecordQueue small(8);
  small.Open();
  ASSERT_TRUE(small.Push(record.data(), record.size()));
  std::vector<uint32_t> taken;
  EXPECT_EQ(small.Drain([&](const uint8_t* r) { taken.push_back(NumberOf(r)); }), 1u);
  EXPECT_EQ(taken, std::vector<uint32_t>{7});
}

// The worker's bites: gathered records wait on its side until Flush hands
// them over together, behind what the queue held, in order; a bite finds
// room only as a whole (one larger than the queue goes into an empty one).
TEST(DisplayRecordQueue, GatheredRecordsGoOverTogetherAtTheFlush) {
  CDisplayRecordQueue queue(2 * (4 + 16));
  queue.Open();
  const std::vector<uint8_t> first = Record(1);
  ASSERT_TRUE(queue.Push(first.data(), first.size()));
  for (uint32_t i = 2; i <= 4; ++i) {
    const std::vector<uint8_t> record = Record(i);
    queue.Gather(record.data(), record.size());
  }
  EXPECT_EQ(queue.HeldBytes(), 20u);
  std::atomic<int> flushed{-1};
  std::thread worker([&] { flushed = queue.Flush() ? 1 : 0; });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(flushed.load(), -1);  // three records do not fit beside one
  std::vector<uint32_t> taken;
  auto take = [&](const uint8_t* r) { taken.push_back(NumberOf(r)); };
  EXPECT_EQ(queue.Drain(take), 1u);
  worker.join();
  EXPECT_EQ(flushed.load(), 1);
  EXPECT_EQ(queue.HeldBytes(), 60u);
  EXPECT_EQ(queue.Drain(take), 3u);
  EXPECT_EQ(taken, (std::vector<uint32_t>{1, 2, 3, 4}));
  EXPECT_TRUE(queue.Flush());  // nothing gathered: nothing to wait for

  // Closed: a gathered bite is dropped.
  queue.Gather(first.data(), first.size());
  queue.Close();
  EXPECT_FALSE(queue.Flush());
  queue.Open();
  EXPECT_EQ(queue.Drain(take), 0u);
}

}  // namespace
