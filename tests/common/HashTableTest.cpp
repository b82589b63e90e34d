/*
 * Checks a fixed-capacity table of keyed pointers. Create sets its room, and Add keeps the entries
 * sorted by key and reports each refusal as a status code. Find, Remove and RemoveAt work either
 * by key or by sorted index. The search history is checked to hold the index of the last hit, so
 * that Find tries the entry after it before falling back to binary search. The extended table is
 * checked for unsigned key order.
 */
#include <gtest/gtest.h>

#include "common/HashTable.h"

namespace {

// The slots only give distinct addresses to store; their values are never read, so P must be
// called with 0 to 7 only.
int g_values[8];
void* P(int i) { return &g_values[i]; }

TEST(HashTable, KeepsKeysInSignedOrderAndReportsAddFailures) {
  CHashTable table;
  // Add before any Create is refused with eNotCreated rather than failing silently.
  EXPECT_EQ(table.Add(1, P(1)).m_eCode, eNotCreated);
  ASSERT_EQ(table.Create(2).m_eCode, eOK);
  EXPECT_EQ(table.Add(5, P(5)).m_eCode, eOK);
  EXPECT_EQ(table.Add(5, P(6)).m_eCode, eKeyExists);
  EXPECT_EQ(table.Add(-3, P(3)).m_eCode, eOK);
  // GetAt indexes the sorted order, and -3 sorts first because keys compare as signed.
  EXPECT_EQ(table.GetAt(0), P(3));
  EXPECT_EQ(table.GetAt(1), P(5));
  EXPECT_EQ(table.Add(7, P(7)).m_eCode, eTableFull);
  EXPECT_EQ(table.GetAt(-1), nullptr);
  EXPECT_EQ(table.GetAt(2), nullptr);
}

// A capacity of 0 asks for the default room of 1028 entries, all of which must be usable before
// the next new key is refused.
TEST(HashTable, CreateWithoutCapacityMakesRoomFor1028) {
  CHashTable table;
  ASSERT_EQ(table.Create(0).m_eCode, eOK);
  EXPECT_EQ(table.GetCapacity(), 1028);
  for (int key = 0; key < 1028; ++key) ASSERT_EQ(table.Add(static_cast<int16_t>(key), P(0)).m_eCode, eOK);
  EXPECT_EQ(table.Add(2000, P(0)).m_eCode, eTableFull);
}

TEST(HashTable, SecondCreateKeepsTheEntries) {
  CHashTable table;
  ASSERT_EQ(table.Create(2).m_eCode, eOK);
  table.Add(4, P(4));
  table.Add(2, P(2));
  // Shrinking below the current count of 2 is refused, and the entries stay findable; growing
  // keeps both entries and adds room.
  EXPECT_EQ(table.Create(1).m_eCode, eTableFull);
  EXPECT_EQ(table.Find(4), P(4));
  ASSERT_EQ(table.Create(10).m_eCode, eOK);
  EXPECT_EQ(table.GetCount(), 2u);
  EXPECT_EQ(table.Find(2), P(2));
  EXPECT_EQ(table.Find(4), P(4));
  EXPECT_EQ(table.Add(3, P(3)).m_eCode, eOK);
}

// Keys added as 3, 1, 2 sit at indices 0 to 2 in the order 1, 2, 3, so the hit for key k sets the
// history to k - 1. A miss leaves the history at 2, and a hit found by binary search sets it to
// that entry's index.
TEST(HashTable, FindTriesTheEntryAfterTheLastHit) {
  CHashTable table;
  ASSERT_EQ(table.Create(10).m_eCode, eOK);
  for (int16_t key : {3, 1, 2}) table.Add(key, P(key));
  EXPECT_EQ(table.GetSearchHistory(), -1);
  for (int16_t key = 1; key <= 3; ++key) {
    EXPECT_EQ(table.Find(key), P(key));
    EXPECT_EQ(table.GetSearchHistory(), key - 1);
  }
  EXPECT_EQ(table.Find(9), nullptr);
  EXPECT_EQ(table.GetSearchHistory(), 2);
  EXPECT_EQ(table.Find(1), P(1));  // after the last entry: binary search
  EXPECT_EQ(table.GetSearchHistory(), 0);
}

// Ascending keys -20, -10, 0 and so on are looked up in descending order, so the entry after the
// last hit never matches. The keys -15, -5 and so on fall between entries, and -30 lies below all
// of them.
TEST(HashTable, BinarySearchFindsEveryKeyAndNoOther) {
  for (int count = 1; count <= 9; ++count) {
    CHashTable table;
    ASSERT_EQ(table.Create(16).m_eCode, eOK);
    for (int i = 0; i < count; ++i) table.Add(static_cast<int16_t>(i * 10 - 20), P(i % 8));
    for (int i = count - 1; i >= 0; --i) {  // descending: the guess misses
      EXPECT_EQ(table.Find(static_cast<int16_t>(i * 10 - 20)), P(i % 8)) << count << " " << i;
      EXPECT_EQ(table.Find(static_cast<int16_t>(i * 10 - 15)), nullptr);
    }
    EXPECT_EQ(table.Find(-30), nullptr);
  }
}

TEST(HashTable, RemoveByKeyAndIndex) {
  CHashTable table;
  // Remove gives 0 before Create and on an empty table, -1 for an absent key, and otherwise the
  // count left (4 becomes 3).
  EXPECT_EQ(table.Remove(1), 0);
  ASSERT_EQ(table.Create(5).m_eCode, eOK);
  EXPECT_EQ(table.Remove(1), 0);
  for (int16_t key : {10, 20, 30, 40}) table.Add(key, P(key / 10));
  EXPECT_EQ(table.Remove(25), -1);
  EXPECT_EQ(table.Remove(20), 3);
  // RemoveAt gives the count left, and an out-of-range index removes nothing.
  EXPECT_EQ(table.RemoveAt(-1), 3u);
  EXPECT_EQ(table.RemoveAt(0), 2u);
  EXPECT_EQ(table.GetAt(0), P(3));
  EXPECT_EQ(table.Find(40), P(4));
  table.Destroy();
  EXPECT_EQ(table.GetCount(), 0u);
  EXPECT_EQ(table.GetSearchHistory(), -1);
  EXPECT_EQ(table.Find(40), nullptr);
}

// 0x80000000u sorts after 5u here; read as a signed key it would be negative and sort first.
TEST(HashTableEx, ComparesKeysUnsigned) {
  CHashTableEx table;
  ASSERT_EQ(table.Create(4).m_eCode, eOK);
  table.Add(0x80000000u, P(2));
  table.Add(5u, P(1));
  EXPECT_EQ(table.GetAt(0), P(1));
  EXPECT_EQ(table.GetAt(1), P(2));
  EXPECT_EQ(table.Find(0x80000000u), P(2));
  EXPECT_EQ(table.Add(5u, P(0)).m_eCode, eKeyExists);
}

}  // namespace
