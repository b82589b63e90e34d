#pragma once

// A byte ring of fixed size. Results are status codes: 0 done, 50 already
// created, 1 no memory (or size 0), -2 no buffer or no data pointer, 7 the
// ring is full (Put) or empty (Get).

#include <cstdint>
#include <cstdio>
#include <vector>

class CCyclicBuffer {
 public:
  CCyclicBuffer() = default;
  virtual ~CCyclicBuffer() = default;
  CCyclicBuffer(const CCyclicBuffer&) = delete;
  CCyclicBuffer& operator=(const CCyclicBuffer&) = delete;

  int Create(uint32_t size);
  // Bytes that can still be put (-2 without a buffer).
  int64_t GetFreeSize() const;
  int64_t GetUsedSize() const;
  // Copies up to count bytes in (Put) or out (Get); count becomes the number
  // copied.
  virtual int Put(const uint8_t* bytes, uint32_t& count);
  virtual int Get(uint8_t* bytes, uint32_t& count);
  // The used bytes as "%d " and a line end, or "NULL Buffer" / "Empty buffer".
  void Dump(std::FILE* out = stdout) const;
  // Prints the free and used sizes and puts and gets a 50-byte pattern
  // through the ring; true when it came back unchanged.
  bool SelfTest(std::FILE* out = stdout);

 private:
  std::vector<uint8_t> m_buffer;
  int64_t m_nRead = -1;  // -1 when empty
  int64_t m_nWrite = 0;
};
