#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

// A table of live allocations for finding leaks. Its lines go to the
// program-wide log, which is disabled unless someone enables it.
class CMemoryManager {
 public:
  static constexpr int kEntries = 15000;
  static constexpr int kFileNameSize = 256;

  struct SAllocationEntry {
    const void* address = nullptr;
    uint32_t size = 0;
    uint32_t NewLine = 0;
    uint32_t DelLine = 0;
    char NewFile[kFileNameSize] = {};
    char DelFile[kFileNameSize] = {};
  };

  CMemoryManager();
  virtual ~CMemoryManager();

  void RegisterAllocation(const void* address, uint32_t size, uint32_t line, const char* sourceFile);
  void ReleaseAllocation(const void* address, uint32_t line, const char* sourceFile);
  void DumpAllocations();
  int LiveCount() const { return m_nCount; }

 private:
  std::unique_ptr<SAllocationEntry[]> m_pEntries;
  int m_nCount = 0;
  std::mutex m_lock;
};

// The program's one allocation table.
CMemoryManager& GetMemoryManager();
void RegisterAllocation(const void* address, uint32_t size, uint32_t line, const char* sourceFile);
void ReleaseAllocation(const void* address, uint32_t line, const char* sourceFile);
void DumpAllocations();
