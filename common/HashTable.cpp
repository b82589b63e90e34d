/*
 * Out-of-line members of CHashTable: removal by channel id through the inherited binary search,
 * and a dump of the table's counters and entries to the log trace.
 */
#include "common/HashTable.h"

#include "common/DatedTrace.h"

namespace {
// Low 32 bits of an address, so that %u can print it.
uint32_t Low32(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }
}  // namespace

int32_t CHashTable::Remove(int16_t key) {
  // Search needs a non-empty table, so the empty case returns 0 before it is called.
  if (!m_pHash || m_uNumOfElements == 0) return 0;
  const int64_t index = Search(key);
  if (index < 0) return -1;
  return static_cast<int32_t>(RemoveAt(static_cast<int32_t>(index)));
}

void CHashTable::Dump() const {
  WriteTrace(kLogTrace, "**********************        Hash Table      **********************\n");
  WriteTraceF(kLogTrace, "m_uNumOfElements_____________%u\n", m_uNumOfElements);
  WriteTraceF(kLogTrace, "m_iCapacity__________________%d\n", m_iCapacity);
  WriteTraceF(kLogTrace, "m_iSearchHistory_____________%d\n", m_iSearchHistory);
  WriteTraceF(kLogTrace, "m_pHash______________________%u\n", Low32(m_pHash.get()));
  for (uint32_t i = 0; i < m_uNumOfElements; ++i)
    WriteTraceF(kLogTrace, "\tChannel_ID____%d_______Pointer___%u\n", static_cast<int>(m_pHash[i].key),
                Low32(m_pHash[i].pointer));
}
