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
  // The body starts at offset of file (which this reads from until it is
  // done, and which must outlive it) and the file holds held bytes of it; a
  // compressed body is inflated. False when the file cannot be read.
  bool Open(CBinaryFile& file, uint64_t offset, uint64_t held, bool compressed);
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
  uint64_t m_fileLeft = 0;  // bytes of the body not yet read from the file
  bool m_compressed = false;
  bool m_streamEnded = false;
  std::unique_ptr<z_stream> m_stream;
  std::vector<uint8_t> m_input;  // read from the file, not yet used
  size_t m_inputAt = 0;
  std::vector<uint8_t> m_scratch;  // where skipped bytes are inflated
};

}  // namespace matlayer
