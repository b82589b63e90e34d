#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "common/StatusCodes.h"

// A fixed-capacity table of (key, pointer) entries kept in ascending key order
// without duplicates. Lookups try the entry after the last hit first (one
// comparison when keys are looked up in ascending order), then a binary
// search. The pointers belong to the caller.
template <typename Key>
class TSortedPointerTable {
 public:
  static constexpr int32_t kDefaultCapacity = 1028;

  struct SEntry {
    Key key;
    void* pointer;
  };

  TSortedPointerTable() = default;
  TSortedPointerTable(const TSortedPointerTable&) = delete;
  TSortedPointerTable& operator=(const TSortedPointerTable&) = delete;
  virtual ~TSortedPointerTable() { Destroy(); }

  // Room for capacity entries (1028 when capacity is 0 or less). Entries
  // already held move into the new array (eTableFull when they do not fit;
  // the table is then unchanged).
  SStatus Create(int32_t capacity) {
    if (capacity <= 0) capacity = kDefaultCapacity;
    if (m_pHash && m_uNumOfElements > static_cast<uint32_t>(capacity)) return SStatus(eTableFull);
    std::unique_ptr<SEntry[]> entries(new (std::nothrow) SEntry[static_cast<size_t>(capacity)]);
    if (!entries) return SStatus(eCouldNotAllocateMemory);
    if (m_pHash) {
      for (uint32_t i = 0; i < m_uNumOfElements; ++i) entries[i] = m_pHash[i];
    } else {
      m_uNumOfElements = 0;
    }
    m_pHash = std::move(entries);
    m_iCapacity = capacity;
    return SStatus(eOK);
  }

  SStatus Add(Key key, void* pointer) {
    if (!m_pHash) return SStatus(eNotCreated);
    if (m_uNumOfElements == static_cast<uint32_t>(m_iCapacity)) return SStatus(eTableFull);
    uint32_t position = 0;
    while (position < m_uNumOfElements && m_pHash[position].key < key) ++position;
    if (position < m_uNumOfElements && m_pHash[position].key == key) return SStatus(eKeyExists);
    for (uint32_t i = m_uNumOfElements; i > position; --i) m_pHash[i] = m_pHash[i - 1];
    m_pHash[position] = SEntry{key, pointer};
    ++m_uNumOfElements;
    return SStatus(eOK);
  }

  void* Find(Key key) {
    if (!m_pHash || m_uNumOfElements == 0) return nullptr;
    int64_t index = static_cast<int64_t>(m_iSearchHistory) + 1;
    if (index < 0 || index >= m_uNumOfElements || m_pHash[index].key != key) index = Search(key);
    if (index < 0) return nullptr;
    m_iSearchHistory = static_cast<int32_t>(index);
    return m_pHash[index].pointer;
  }

  void* GetAt(int32_t i) const {
    if (!m_pHash || static_cast<uint32_t>(i) >= m_uNumOfElements) return nullptr;
    return m_pHash[static_cast<uint32_t>(i)].pointer;
  }
  // Key of entry i (no range check beyond the count; 0 outside it).
  Key GetKeyAt(int32_t i) const {
    if (!m_pHash || static_cast<uint32_t>(i) >= m_uNumOfElements) return Key{};
    return m_pHash[static_cast<uint32_t>(i)].key;
  }
  uint32_t GetCount() const { return m_uNumOfElements; }
  int32_t GetCapacity() const { return m_iCapacity; }
  int32_t GetSearchHistory() const { return m_iSearchHistory; }

  // Removes entry i; returns the new count (unchanged when i is out of range).
  uint32_t RemoveAt(int32_t i) {
    const uint32_t index = static_cast<uint32_t>(i);
    if (!m_pHash || index >= m_uNumOfElements) return m_uNumOfElements;
    for (uint32_t j = index + 1; j < m_uNumOfElements; ++j) m_pHash[j - 1] = m_pHash[j];
    return --m_uNumOfElements;
  }

  void Destroy() {
    m_pHash.reset();
    m_iCapacity = 0;
    m_uNumOfElements = 0;
    m_iSearchHistory = -1;
  }

 protected:
  // Index of the key, or -1; only on a non-empty table.
  int64_t Search(Key key) const {
    int64_t low = 0;
    int64_t high = static_cast<int64_t>(m_uNumOfElements) - 1;
    while (low != high) {
      if (high - low == 1) {
        if (m_pHash[low].key == key) return low;
        if (m_pHash[high].key == key) return high;
        return -1;
      }
      const int64_t mid = (low + high) / 2;
      if (m_pHash[mid].key == key) return mid;
      if (key < m_pHash[mid].key)
        high = mid - 1;
      else
        low = mid + 1;
      if (high < low) return -1;
    }
    return m_pHash[low].key == key ? low : -1;
  }

  std::unique_ptr<SEntry[]> m_pHash;
  int32_t m_iCapacity = 0;
  uint32_t m_uNumOfElements = 0;
  int32_t m_iSearchHistory = -1;
};

// Channel ids (signed 16-bit keys) to pointers.
class CHashTable : public TSortedPointerTable<int16_t> {
 public:
  // 0 when the table is empty, -1 when the key is absent, else the new count.
  int32_t Remove(int16_t key);
  // Writes the table to the log trace file.
  void Dump() const;
};

// Unsigned 32-bit keys to pointers.
class CHashTableEx : public TSortedPointerTable<uint32_t> {};
