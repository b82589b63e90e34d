#pragma once

// Memory that reads as zeros until written: an anonymous mapping whose pages
// the system supplies on first write. A large block of which little is
// written costs only the pages written, and nothing is cleared up front.

#include <cstddef>

class CZeroedMemory {
 public:
  CZeroedMemory() = default;
  ~CZeroedMemory() { Free(); }
  CZeroedMemory(CZeroedMemory&& other) noexcept;
  CZeroedMemory& operator=(CZeroedMemory&& other) noexcept;
  CZeroedMemory(const CZeroedMemory&) = delete;
  CZeroedMemory& operator=(const CZeroedMemory&) = delete;

  // Replaces what is held by bytes of zeros. False, holding nothing, when
  // the system refuses the address space.
  bool Allocate(std::size_t bytes);
  void Free();

  void* Get() const { return m_pMemory; }
  std::size_t Size() const { return m_uBytes; }

 private:
  void* m_pMemory = nullptr;
  std::size_t m_uBytes = 0;
};
