#include "platform/ZeroedMemory.h"

#include <sys/mman.h>

#include <cstdint>
#include <exception>
#include <utility>

CZeroedMemory::CZeroedMemory(CZeroedMemory&& other) noexcept
    : m_pMemory(std::exchange(other.m_pMemory, nullptr)), m_uBytes(std::exchange(other.m_uBytes, 0)) {}

CZeroedMemory& CZeroedMemory::operator=(CZeroedMemory&& other) noexcept {
  if (this != &other) {
    Free();
    m_pMemory = std::exchange(other.m_pMemory, nullptr);
    m_uBytes = std::exchange(other.m_uBytes, 0);
  }
  return *this;
}

bool CZeroedMemory::Allocate(std::size_t bytes, bool populate) {
  Free();
  if (bytes == 0) return true;
  // No swap reserved for pages never written. Populated blocks get their
  // pages in one call rather than one fault per page.
  const int flags = MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | (populate ? MAP_POPULATE : 0);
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
