/*
 * Records live allocations in a fixed table of 15000 slots guarded by one mutex. Registering takes
 * the first free slot, releasing frees the slot that holds the address, and a dump writes every
 * slot still held to the log. The free functions forward to one table built on first use.
 */
#include "common/MemoryManager.h"

#include <cstring>

#include "common/DebugInfo.h"

namespace {
void CopyName(char* target, const char* source) {
  // A name longer than 255 characters is cut and always terminated; a null name is stored as
  // empty.
  std::strncpy(target, source ? source : "", CMemoryManager::kFileNameSize - 1);
  target[CMemoryManager::kFileNameSize - 1] = '\0';
}
}  // namespace

CMemoryManager::CMemoryManager() : m_pEntries(std::make_unique<SAllocationEntry[]>(kEntries)) {}

CMemoryManager::~CMemoryManager() = default;

void CMemoryManager::RegisterAllocation(const void* address, uint32_t size, uint32_t line, const char* sourceFile) {
  std::lock_guard<std::mutex> guard(m_lock);
  // With every slot taken, the allocation is dropped without a record or an error.
  for (int i = 0; i < kEntries; ++i) {
    SAllocationEntry& e = m_pEntries[i];
    if (e.address) continue;
    e.address = address;
    e.size = size;
    e.NewLine = line;
    CopyName(e.NewFile, sourceFile);
    ++m_nCount;
    return;
  }
}

void CMemoryManager::ReleaseAllocation(const void* address, uint32_t line, const char* sourceFile) {
  {
    std::lock_guard<std::mutex> guard(m_lock);
    for (int i = 0; i < kEntries; ++i) {
      SAllocationEntry& e = m_pEntries[i];
      // A null address matches no slot, so it reaches the error below.
      if (!address || e.address != address) continue;
      e.DelLine = line;
      CopyName(e.DelFile, sourceFile);
      e.address = nullptr;
      --m_nCount;
      return;
    }
  }
  // Logged after the lock is released, only when no slot held the address.
  LogFileError(__LINE__, "DebugInfo", "Trying to release memory %p, Error memory is not allocated. Line %u File %s.\n",
               address, line, sourceFile ? sourceFile : "");
}

void CMemoryManager::DumpAllocations() {
  std::lock_guard<std::mutex> guard(m_lock);
  bool header = false;
  for (int i = 0; i < kEntries; ++i) {
    const SAllocationEntry& e = m_pEntries[i];
    if (!e.address) continue;
    if (!header) {
      LogFileTrace(__LINE__, "DebugInfo", "%-10s %-10s %-10s %-10s <%-20s> <%-20s>\n", "Address", "Size", "NewLine",
                   "DelLine", "NewFile", "DelFile");
      header = true;
    }
    LogFileTrace(__LINE__, "DebugInfo", "%-10p %-10u %-10u %-10u <%-20s> <%-20s>\n", e.address, e.size, e.NewLine,
                 e.DelLine, e.NewFile, e.DelFile);
    // DelLine is set only by a release and a registration does not clear it, so 0 here means this
    // slot never held a released allocation.
    if (e.DelLine == 0)
      LogFileError(__LINE__, "DebugInfo",
                   "Address %-10p Size %-10u NewLine %-10u DelLine %-10u NewFile <%-20s> DelFile <%-20s>\n", e.address,
                   e.size, e.NewLine, e.DelLine, e.NewFile, e.DelFile);
  }
}

CMemoryManager& GetMemoryManager() {
  // A function-local static: built once on the first call, even when threads make that call
  // together.
  static CMemoryManager manager;
  return manager;
}

void RegisterAllocation(const void* address, uint32_t size, uint32_t line, const char* sourceFile) {
  GetMemoryManager().RegisterAllocation(address, size, line, sourceFile);
}

void ReleaseAllocation(const void* address, uint32_t line, const char* sourceFile) {
  GetMemoryManager().ReleaseAllocation(address, line, sourceFile);
}

void DumpAllocations() { GetMemoryManager().DumpAllocations(); }
