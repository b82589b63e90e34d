#include "platform/ZeroedMemory.h"

#include <sys/mman.h>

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

bool CZeroedMemory::Allocate(std::size_t bytes) {
  Free();
  if (bytes == 0) return true;
  // No swap reserved for pages never written.
  void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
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
