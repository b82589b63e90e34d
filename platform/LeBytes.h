/*
 * Reads and writes little-endian integers, floats and fixed-width text at any byte offset of a
 * buffer. Each value is built from or split into single bytes, so neither the host's byte order
 * nor alignment matters. Signed and floating accessors reuse the unsigned ones, and floats move
 * their bit patterns through memcpy. Writer appends the same fields to a growing vector: each call
 * first extends it with zero bytes, then writes into that new tail.
 */
#pragma once

// Little-endian fields of packed records, read and written byte by byte at
// any offset (no alignment assumed, no struct overlays).

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace le {

inline uint8_t GetU8(const void* base, size_t offset) {
  return static_cast<const uint8_t*>(base)[offset];
}

inline uint16_t GetU16(const void* base, size_t offset) {
  const uint8_t* p = static_cast<const uint8_t*>(base) + offset;
  // Both bytes are promoted to int, and 0xFFFF fits in an int, so no cast is needed here; bytes
  // 0x34 0x12 give 0x1234.
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

inline uint32_t GetU32(const void* base, size_t offset) {
  const uint8_t* p = static_cast<const uint8_t*>(base) + offset;
  // Each byte is widened to uint32_t before its shift, because a promoted int shifted left by 24
  // would overflow for a byte of 0x80 or more.
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

inline uint64_t GetU64(const void* base, size_t offset) {
  // The low word is at offset and the high word at offset + 4, matching PutU64.
  return static_cast<uint64_t>(GetU32(base, offset)) |
         (static_cast<uint64_t>(GetU32(base, offset + 4)) << 32);
}

// The unsigned pattern is taken as two's complement, so bytes 0xFF 0xFF read as -1.
inline int16_t GetI16(const void* base, size_t offset) { return static_cast<int16_t>(GetU16(base, offset)); }
inline int32_t GetI32(const void* base, size_t offset) { return static_cast<int32_t>(GetU32(base, offset)); }

inline float GetF32(const void* base, size_t offset) {
  uint32_t bits = GetU32(base, offset);
  float v;
  // Copying the bits, rather than casting the pointer, reinterprets them without breaking aliasing
  // rules.
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

inline double GetF64(const void* base, size_t offset) {
  uint64_t bits = GetU64(base, offset);
  double v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

inline void PutU8(void* base, size_t offset, uint8_t v) { static_cast<uint8_t*>(base)[offset] = v; }

inline void PutU16(void* base, size_t offset, uint16_t v) {
  uint8_t* p = static_cast<uint8_t*>(base) + offset;
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

inline void PutU32(void* base, size_t offset, uint32_t v) {
  uint8_t* p = static_cast<uint8_t*>(base) + offset;
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

inline void PutU64(void* base, size_t offset, uint64_t v) {
  PutU32(base, offset, static_cast<uint32_t>(v));
  PutU32(base, offset + 4, static_cast<uint32_t>(v >> 32));
}

inline void PutI8(void* base, size_t offset, int8_t v) { PutU8(base, offset, static_cast<uint8_t>(v)); }
inline void PutI16(void* base, size_t offset, int16_t v) { PutU16(base, offset, static_cast<uint16_t>(v)); }
inline void PutI32(void* base, size_t offset, int32_t v) { PutU32(base, offset, static_cast<uint32_t>(v)); }

inline void PutF32(void* base, size_t offset, float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  PutU32(base, offset, bits);
}

inline void PutF64(void* base, size_t offset, double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  PutU64(base, offset, bits);
}

// Fixed-width text field: copies at most width - 1 bytes and pads with NULs,
// so the field is always terminated.
inline void PutText(void* base, size_t offset, size_t width, std::string_view text) {
  // This guard is required: with width 0, width - 1 below would wrap to the largest size_t.
  if (width == 0) return;
  uint8_t* p = static_cast<uint8_t*>(base) + offset;
  // With width 4, "ABCDE" stores "ABC" and one NUL, and "AB" stores "AB" and two NULs.
  size_t n = text.size() < width - 1 ? text.size() : width - 1;
  std::memcpy(p, text.data(), n);
  std::memset(p + n, 0, width - n);
}

// Text of a fixed-width field, up to its first NUL or its width.
inline std::string GetText(const void* base, size_t offset, size_t width) {
  const char* p = static_cast<const char*>(base) + offset;
  // The scan stops at width, so a field with no NUL is still read within its bounds.
  size_t n = 0;
  while (n < width && p[n] != '\0') ++n;
  return std::string(p, n);
}

// Appends little-endian fields to a growing byte buffer.
class Writer {
 public:
  Writer() = default;

  std::vector<uint8_t>& Bytes() { return m_bytes; }
  size_t Size() { return Bytes().size(); }

  // Grow(n) must come first: At(n) then points at the n bytes it just added.
  Writer& U8(uint8_t v) { Grow(1); PutU8(At(1), 0, v); return *this; }
  Writer& U16(uint16_t v) { Grow(2); PutU16(At(2), 0, v); return *this; }
  Writer& U32(uint32_t v) { Grow(4); PutU32(At(4), 0, v); return *this; }
  Writer& U64(uint64_t v) { Grow(8); PutU64(At(8), 0, v); return *this; }
  Writer& I16(int16_t v) { return U16(static_cast<uint16_t>(v)); }
  Writer& I32(int32_t v) { return U32(static_cast<uint32_t>(v)); }
  Writer& F32(float v) { Grow(4); PutF32(At(4), 0, v); return *this; }
  Writer& F64(double v) { Grow(8); PutF64(At(8), 0, v); return *this; }
  // The field always takes exactly width bytes, whatever the length of the text.
  Writer& Text(std::string_view text, size_t width) { Grow(width); PutText(At(width), 0, width, text); return *this; }
  Writer& Raw(const void* data, size_t n) {
    Grow(n);
    // The n == 0 check avoids passing data to memcpy when nothing is copied, since data may then
    // be null.
    if (n) std::memcpy(At(n), data, n);
    return *this;
  }
  // No write is needed, because Grow fills the new bytes with 0.
  Writer& Zeros(size_t n) { Grow(n); return *this; }

 private:
  // resize may reallocate, so pointers from an earlier At call are invalid after another Grow.
  void Grow(size_t n) { Bytes().resize(Bytes().size() + n, 0); }
  // This is only meaningful right after Grow(n), since it counts n bytes back from the end.
  uint8_t* At(size_t n) { return Bytes().data() + Bytes().size() - n; }

  std::vector<uint8_t> m_bytes;
};

}  // namespace le
