#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include "common/Fifo.h"
#include "tests/support/AddressSpaceLimit.h"

namespace {

// A FIFO of one-character elements, and a reader of its contents.
char At(uint8_t* p) { return p ? static_cast<char>(*p) : '\0'; }

std::string Contents(CFifo& fifo) {
  std::string out;
  for (int32_t i = 0; i < fifo.GetCount(); ++i) out += At(fifo.GetAt(i));
  return out;
}

void PushAll(CFifo& fifo, const std::string& items) {
  for (char c : items) fifo.Push(&c);
}

TEST(Fifo, FullFifoOverwritesTheOldest) {
  CFifo fifo;
  ASSERT_EQ(fifo.Create(1, 3), 1);
  PushAll(fifo, "ABCD");
  EXPECT_EQ(fifo.GetCount(), 3);
  EXPECT_TRUE(fifo.IsFull());
  EXPECT_EQ(At(fifo.Pop()), 'B');
  EXPECT_EQ(At(fifo.Pop()), 'C');
  EXPECT_EQ(At(fifo.Pop()), 'D');
  EXPECT_EQ(fifo.Pop(), nullptr);
  EXPECT_TRUE(fifo.IsEmpty());
  EXPECT_EQ(fifo.GetAt(0), nullptr);
}

TEST(Fifo, CreateGeometry) {
  struct SCase {
    int32_t size, count, result;
  } cases[] = {{4, 0, 0}, {0, 4, 0}, {-1, 4, 0}, {4, -1, 0}, {0x10000, 0x10000, 0}, {4, 10, 1}};
  for (const SCase& c : cases) {
    CFifo fifo;
    EXPECT_EQ(fifo.Create(c.size, c.count), c.result) << c.size << " x " << c.count;
    EXPECT_EQ(fifo.GetCapacity(), c.result ? c.count : 0);
  }

  // A refused geometry leaves an existing FIFO as it was.
  CFifo fifo;
  ASSERT_EQ(fifo.Create(1, 3), 1);
  PushAll(fifo, "AB");
  EXPECT_EQ(fifo.Create(0, 3), 0);
  EXPECT_EQ(Contents(fifo), "AB");

  // Creating again empties the FIFO, its elements zeroed.
  int result = 0;
  CFifo same(4, 10, result);
  ASSERT_EQ(result, 1);
  uint32_t value = 0xDEADBEEF;
  same.Push(&value);
  EXPECT_EQ(same.Create(4, 10), 1);
  EXPECT_EQ(same.GetCount(), 0);
  uint8_t* first = same.Push(nullptr);
  ASSERT_NE(first, nullptr);
  uint32_t stored = 1;
  std::memcpy(&stored, first, 4);
  EXPECT_EQ(stored, 0u);
}

TEST(Fifo, ReadOffsetAtTheEndOfTheBufferReadsTheFirstSlot) {
  CFifo fifo;
  ASSERT_EQ(fifo.Create(1, 3), 1);
  PushAll(fifo, "ABC");
  fifo.Pop();
  fifo.Pop();
  fifo.Pop();  // read offset now at the end of the buffer
  PushAll(fifo, "X");
  EXPECT_EQ(At(fifo.GetAt(0)), 'X');
  EXPECT_EQ(At(fifo.Pop()), 'X');
}

TEST(Fifo, GetAtOutsideTheBufferIsNull) {
  CFifo fifo;
  ASSERT_EQ(fifo.Create(1, 3), 1);
  PushAll(fifo, "AB");
  EXPECT_EQ(fifo.GetAt(-1), nullptr);
  EXPECT_EQ(fifo.GetAt(3), nullptr);
  EXPECT_EQ(fifo.GetAt(1000000), nullptr);
  EXPECT_NE(fifo.GetAt(2), nullptr);  // inside the buffer, past the count
}

TEST(Fifo, RemoveAtKeepsOrderAndReusesTheLastSlot) {
  CFifo fifo;
  ASSERT_EQ(fifo.Create(1, 3), 1);
  PushAll(fifo, "ABC");
  uint8_t* slotOfC = fifo.GetAt(2);
  fifo.RemoveAt(1);
  EXPECT_EQ(Contents(fifo), "AC");
  char d = 'D';
  EXPECT_EQ(fifo.Push(&d), slotOfC);
  EXPECT_EQ(Contents(fifo), "ACD");

  fifo.RemoveAt(3);  // out of range: nothing happens
  fifo.RemoveAt(-1);
  EXPECT_EQ(Contents(fifo), "ACD");
  fifo.RemoveAt(0);
  EXPECT_EQ(Contents(fifo), "CD");
}

TEST(Fifo, RemoveAtAcrossTheWrap) {
  CFifo fifo;
  ASSERT_EQ(fifo.Create(1, 4), 1);
  PushAll(fifo, "ABCDEF");  // holds C D E F, read offset in the middle
  fifo.RemoveAt(2);
  EXPECT_EQ(Contents(fifo), "CDF");
  PushAll(fifo, "G");
  EXPECT_EQ(Contents(fifo), "CDFG");
  PushAll(fifo, "H");
  EXPECT_EQ(Contents(fifo), "DFGH");
}

TEST(Fifo, ResetKeepsTheBufferDestroyFreesIt) {
  CFifo fifo;
  ASSERT_EQ(fifo.Create(2, 5), 1);
  fifo.Push("AB");
  fifo.Reset();
  EXPECT_EQ(fifo.GetCount(), 0);
  EXPECT_EQ(fifo.GetCapacity(), 5);
  EXPECT_EQ(fifo.Pop(), nullptr);
  fifo.Destroy();
  EXPECT_EQ(fifo.GetCapacity(), 0);
  EXPECT_EQ(fifo.GetElementSize(), 0);
  EXPECT_EQ(fifo.Push("xy"), nullptr);
  EXPECT_EQ(fifo.Create(2, 5), 1);
}

// A growing ring and a fixed ring of the same capacity, driven alike, hold the
// same elements at every step as a queue that drops its oldest element at the
// capacity; the growing ring takes slots only when a push finds it full, and a
// slot it takes is zeroed.
TEST(Fifo, GrowingRingKeepsWhatTheWholeRingKeeps) {
  for (int32_t capacity : {1, 2, 3, 5, 13, 40, 101}) {
    CFifo fixed, growing;
    ASSERT_EQ(fixed.Create(4, capacity), 1);
    ASSERT_EQ(growing.Create(4, capacity, CFifo::eGrowingRing), 1);
    EXPECT_EQ(growing.GetCapacity(), capacity);
    EXPECT_EQ(growing.GetRingCapacity(), (capacity + 3) / 4);
    std::deque<uint32_t> model;
    std::mt19937 random(static_cast<uint32_t>(capacity));
    uint32_t next = 1;
    auto contents = [](CFifo& fifo) {
      std::deque<uint32_t> out;
      for (int32_t i = 0; i < fifo.GetCount(); ++i) {
        uint32_t value = 0;
        std::memcpy(&value, fifo.GetAt(i), 4);
        out.push_back(value);
      }
      return out;
    };
    for (int step = 0; step < 4000; ++step) {
      const uint32_t op = random() % 16;
      if (op < 9) {
        // Pushes come in runs so the ring fills, wraps and grows at every offset.
        const uint32_t run = 1 + random() % 4;
        for (uint32_t k = 0; k < run; ++k, ++next) {
          const int32_t ringBefore = growing.GetRingCapacity();
          const bool full = growing.GetCount() == ringBefore;
          fixed.Push(&next);
          uint8_t* slot = growing.Push(nullptr);
          ASSERT_NE(slot, nullptr);
          uint32_t fresh = 1;
          std::memcpy(&fresh, slot, 4);
          if (full && ringBefore < capacity) {
            EXPECT_GT(growing.GetRingCapacity(), ringBefore);
            EXPECT_EQ(fresh, 0u) << "a slot taken into the ring is zeroed";
          } else {
            EXPECT_EQ(growing.GetRingCapacity(), ringBefore);
          }
          std::memcpy(slot, &next, 4);
          model.push_back(next);
          if (static_cast<int32_t>(model.size()) > capacity) model.pop_front();
        }
      } else if (op < 13) {
        uint8_t* a = fixed.Pop();
        uint8_t* b = growing.Pop();
        ASSERT_EQ(a == nullptr, b == nullptr);
        if (a) {
          EXPECT_EQ(std::memcmp(a, b, 4), 0);
          model.pop_front();
        }
      } else if (op < 15) {
        if (model.empty()) continue;
        const int32_t i = static_cast<int32_t>(random() % model.size());
        fixed.RemoveAt(i);
        growing.RemoveAt(i);
        model.erase(model.begin() + i);
      } else if (random() % 8 == 0) {
        fixed.Reset();
        growing.Reset();
        model.clear();
      }
      ASSERT_EQ(contents(growing), model) << "capacity " << capacity << ", step " << step;
      ASSERT_EQ(contents(fixed), model) << "capacity " << capacity << ", step " << step;
      ASSERT_LE(growing.GetRingCapacity(), capacity);
      ASSERT_EQ(growing.IsFull(), fixed.IsFull());
    }
    EXPECT_EQ(growing.GetRingCapacity(), capacity) << "filled to the capacity at some point";
  }
}

// A growing ring of a capacity a hostile definition asks for (400 MB of
// slots) takes memory as its slots fill, not at its creation: it is made and
// filled a little within 16 MB of address space.
TEST(Fifo, AGrowingRingTakesMemoryAsItsSlotsFill) {
  const int result = RunWithAddressSpaceLimit(16u << 20, [] {
    CFifo fifo;
    if (fifo.Create(400, 1000000, CFifo::eGrowingRing) != 1 || fifo.GetCapacity() != 1000000) return 1;
    for (uint32_t k = 0; k < 5000; ++k) {
      uint8_t* slot = fifo.Push(nullptr);
      if (!slot) return 2;
      std::memcpy(slot, &k, 4);
    }
    uint32_t first = 1;
    std::memcpy(&first, fifo.GetAt(0), 4);
    return fifo.GetCount() == 5000 && first == 0 ? 0 : 3;
  });
  EXPECT_EQ(result, 0);
}

}  // namespace
