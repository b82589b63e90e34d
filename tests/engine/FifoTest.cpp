/*
 * Tests CFifo, a ring buffer of fixed-size elements, using one-byte elements so that its contents
 * read as a string. Create sets the element size and the capacity and refuses bad geometry. Push
 * copies an element in and, when the buffer is full, overwrites the oldest one. Pop and GetAt
 * index from the oldest element across the buffer's end. RemoveAt closes the gap while keeping the
 * order. Reset empties the FIFO but keeps its buffer, while Destroy frees the buffer until the
 * next Create.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/Fifo.h"

namespace {

// A FIFO of one-character elements, and a reader of its contents.
char At(uint8_t* p) { return p ? static_cast<char>(*p) : '\0'; }

// GetAt counts from the oldest element, not from the buffer's start, so the string stays in push
// order after a wrap.
std::string Contents(CFifo& fifo) {
  std::string out;
  for (int32_t i = 0; i < fifo.GetCount(); ++i) out += At(fifo.GetAt(i));
  return out;
}

// Push gets the address of the loop's own char; the later contents checks show that the byte is
// copied into the FIFO.
void PushAll(CFifo& fifo, const std::string& items) {
  for (char c : items) fifo.Push(&c);
}

TEST(Fifo, FullFifoOverwritesTheOldest) {
  CFifo fifo;
  ASSERT_EQ(fifo.Create(1, 3), 1);
  // With a capacity of 3, pushing D overwrites A, so B is the oldest element.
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

  // The same geometry keeps the buffer, zeroes it and empties the FIFO.
  int result = 0;
  // This constructor form reports Create's result through its last argument.
  CFifo same(4, 10, result);
  ASSERT_EQ(result, 1);
  uint32_t value = 0xDEADBEEF;
  uint8_t* first = same.Push(&value);
  EXPECT_EQ(same.Create(4, 10), 1);
  EXPECT_EQ(same.GetCount(), 0);
  // Push with no source still claims the next slot and returns it. After the re-Create that slot
  // is the buffer's first again, and it still holds the zeros the re-Create wrote.
  EXPECT_EQ(same.Push(nullptr), first);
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
  // After three pops from a capacity of 3, the read offset equals the capacity, so it must wrap to
  // slot 0 for GetAt and Pop to find X.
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
  // The bound is the capacity, not the count: index 2 of a 3-slot buffer holding two elements
  // still yields a pointer.
  EXPECT_NE(fifo.GetAt(2), nullptr);  // inside the buffer, past the count
}

TEST(Fifo, RemoveAtKeepsOrderAndReusesTheLastSlot) {
  CFifo fifo;
  ASSERT_EQ(fifo.Create(1, 3), 1);
  PushAll(fifo, "ABC");
  uint8_t* slotOfC = fifo.GetAt(2);
  // Removing B shifts C forward one slot, which frees C's old slot, and the next Push lands there.
  fifo.RemoveAt(1);
  EXPECT_EQ(Contents(fifo), "AC");
  char d = 'D';
  EXPECT_EQ(fifo.Push(&d), slotOfC);
  EXPECT_EQ(Contents(fifo), "ACD");

  // Valid indexes run from 0 to count - 1. Here the count is 3, so index 3 is out of range.
  fifo.RemoveAt(3);  // out of range: nothing happens
  fifo.RemoveAt(-1);
  EXPECT_EQ(Contents(fifo), "ACD");
  fifo.RemoveAt(0);
  EXPECT_EQ(Contents(fifo), "CD");
}

TEST(Fifo, RemoveAtAcrossTheWrap) {
  CFifo fifo;
  ASSERT_EQ(fifo.Create(1, 4), 1);
  // Six pushes into four slots drop A and B. C starts at slot 2, so E and F sit past the buffer's
  // end in slots 0 and 1. Index 2 is E.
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

}  // namespace
