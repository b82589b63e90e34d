#pragma once

// The body of one top-level element of a MAT 5 file, read front to back in
// fixed memory: straight from the file, or inflated from a compressed
// element. Nothing is read beyond the bytes the file holds for the element.

#include <zlib.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/BinaryFile.h"

namespace matlayer {

class CMatElementBytes {
 public:
  // The body starts at offset of file (which this reads from at its own
  // offsets, leaving the file's position alone, and which must outlive it) and the file holds held bytes of it; a
  // compressed body is inflated. bigEndian: the file's byte order, in
  // which its tags and numbers are stored. False when the file cannot be
  // read.
  bool Open(CBinaryFile& file, uint64_t offset, uint64_t held, bool compressed, bool bigEndian);
  bool BigEndian() const { return m_bigEndian; }
  ~CMatElementBytes();

  // Exactly count bytes, or false when the body (or the file) ends first.
  bool Read(uint8_t* data, size_t count);
  // Passes over count bytes; false when the body ends first. A compressed
  // body is inflated on the way, so what it holds is known, not guessed.
  bool Skip(uint64_t count);

 private:
  bool FillInput();
  // Up to count bytes into data; 0 at the end of the body.
  size_t Take(uint8_t* data, size_t count);

  CBinaryFile* m_file = nullptr;
  uint64_t m_fileAt = 0;    // where the body's next bytes lie in the file
  uint64_t m_fileLeft = 0;  // bytes of the body not yet read from the file
  bool m_compressed = false;
  bool m_bigEndian = false;
  bool m_streamEnded = false;
  std::unique_ptr<z_stream> m_stream;
  std::vector<uint8_t> m_input;  // read from the file, not yet used
  size_t m_inputAt = 0;
  std::vector<uint8_t> m_scratch;  // where skipped bytes are inflated
};

// The MAT 5 data types the element walks tell apart.
inline constexpr uint32_t kMiInt8 = 1;
inline constexpr uint32_t kMiInt32 = 5;
inline constexpr uint32_t kMiUint32 = 6;
inline constexpr uint32_t kMiDouble = 9;
inline constexpr uint32_t kMiMatrix = 14;
inline constexpr uint32_t kMiCompressed = 15;

// A data element's tag: 8 bytes, or 4 holding up to 4 bytes of data.
struct SMatTag {
  uint32_t type = 0;
  uint64_t bytes = 0;
  bool small = false;  // the data (up to 4 bytes) are in the tag
  uint8_t data[4] = {};
};

// Bytes of one stored value of a data type (1 for types that hold no numbers).
uint64_t MatStoredSize(uint32_t type);

// The next tag of bytes, in their byte order; left (what the array holding
// it has left) shrinks by what the tag takes. False when it is not there
// whole.
bool ReadMatTag(CMatElementBytes& bytes, uint64_t& left, SMatTag& tag);

}  // namespace matlayer
