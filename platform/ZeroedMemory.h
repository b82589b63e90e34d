#pragma once

// Memory that reads as zeros until written: an anonymous mapping whose pages
// the system supplies on first write. A large block of which little is
// written costs only the pages written, and nothing is cleared up front.

#include <cstddef>
#include <vector>

class CZeroedMemory {
 public:
  static constexpr std::size_t kHugePageBytes = std::size_t(2) << 20;
  CZeroedMemory() = default;
  ~CZeroedMemory() { Free(); }
  CZeroedMemory(CZeroedMemory&& other) noexcept;
  CZeroedMemory(const CZeroedMemory&) = delete;
  CZeroedMemory& operator=(const CZeroedMemory&) = delete;

  // Replaces what is held by bytes of zeros. False, holding nothing, when
  // the system refuses the address space. A populated block has all its
  // memory at once (one call, no fault per page), in huge pages where the
  // system gives them; otherwise pages come as they are written, so that
  // scattered writes cost little.
  bool Allocate(std::size_t bytes, bool populate = false);
  void Free();

  void* Get() const { return m_pMemory; }

 private:
  void* m_pMemory = nullptr;
  std::size_t m_uBytes = 0;
};

// Pieces of one size handed out in order from populated 2 MiB blocks of
// zeros; all are freed with the arena. Filling many pieces then costs one
// call per 2 MiB rather than a fault per 4 KiB page.
class CChunkArena {
 public:
  static constexpr std::size_t kSlabBytes = std::size_t(2) << 20;
  explicit CChunkArena(std::size_t chunkBytes) : m_uChunkBytes(chunkBytes) {}

  // A new piece of zeros, or null when memory runs out.
  void* Take();

 private:
  std::size_t m_uChunkBytes;
  std::vector<CZeroedMemory> m_aSlabs;
  std::size_t m_uUsed = 0;  // bytes handed out from the last slab
};
