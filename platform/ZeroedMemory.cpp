#include "platform/ZeroedMemory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <exception>
#include <utility>

CZeroedMemory::CZeroedMemory(CZeroedMemory&& other) noexcept
    : m_pMemory(std::exchange(other.m_pMemory, nullptr)), m_uBytes(std::exchange(other.m_uBytes, 0)) {}

bool CZeroedMemory::Allocate(std::size_t bytes, bool populate) {
  Free();
  if (bytes == 0) return true;
  // No swap reserved for pages never written.
  const int flags = MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE;
  if (!populate) {
    void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, flags, -1, 0);
    if (memory == MAP_FAILED) return false;
#ifdef MADV_NOHUGEPAGE
    // Huge pages would turn each scattered write into 2 MiB of memory.
    madvise(memory, bytes, MADV_NOHUGEPAGE);
#endif
    m_pMemory = memory;
    m_uBytes = bytes;
    return true;
  }
  // Every fresh page costs a fault on its first write (and, on a virtual
  // machine, an exit to the host): a populated block is aligned to huge
  // pages so that the system can back it with 2 MiB pages, one fault each
  // instead of 512.
  const std::size_t pageBytes = std::size_t(sysconf(_SC_PAGESIZE));
  const std::size_t mapped = bytes + kHugePageBytes;
  void* raw = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, flags, -1, 0);
  if (raw == MAP_FAILED) return false;
  const auto start = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t aligned = (start + kHugePageBytes - 1) & ~std::uintptr_t(kHugePageBytes - 1);
  const std::uintptr_t end = (aligned + bytes + pageBytes - 1) & ~std::uintptr_t(pageBytes - 1);
  if (aligned > start) munmap(raw, aligned - start);
  if (start + mapped > end) munmap(reinterpret_cast<void*>(end), start + mapped - end);
  void* memory = reinterpret_cast<void*>(aligned);
#ifdef MADV_HUGEPAGE
  madvise(memory, bytes, MADV_HUGEPAGE);
#endif
#ifdef MADV_POPULATE_WRITE
  // All of it in one call; without it pages come as they are written.
  madvise(memory, bytes, MADV_POPULATE_WRITE);
#endif
  m_pMemory = memory;
  m_uBytes = bytes;
  return true;
}

void CZeroedMemory::Free() {
  if (m_pMemory) munmap(m_pMemory, m_uBytes);
  m_pMemory = nullptr;
  m_uBytes = 0;
}

void* CChunkArena::Take() {
  if (m_uChunkBytes == 0 || m_uChunkBytes > kSlabBytes) return nullptr;
  if (m_aSlabs.empty() || m_uUsed + m_uChunkBytes > kSlabBytes) {
    CZeroedMemory slab;
    if (!slab.Allocate(kSlabBytes, true)) return nullptr;
    try {
      m_aSlabs.push_back(std::move(slab));
    } catch (const std::exception&) {
      return nullptr;
    }
    m_uUsed = 0;
  }
  void* chunk = static_cast<char*>(m_aSlabs.back().Get()) + m_uUsed;
  m_uUsed += m_uChunkBytes;
  return chunk;
}
