#pragma once

// What the MAT 5 format allows, and the layout of a written file seen from
// outside: a 128-byte header, then one tagged element per variable.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/HiddenFiles.h"

struct mxArray;
class CBinaryFile;

namespace matlayer {

// A MAT 5 element's bytes rounded up to its 8-byte boundary.
inline uint64_t Pad8(uint64_t n) { return (n + 7) / 8 * 8; }

// Longest variable or field name.
inline constexpr size_t kMaxNameLength = 63;
// Largest variable, in bytes before compression.
inline constexpr uint64_t kMaxVariableBytes = 0x7FFFFFFF;

// A letter, then letters, digits and '_', at most kMaxNameLength in all.
bool IsValidMatName(std::string_view name);

// Bytes the variable takes in the file before compression, tag included.
uint64_t EncodedVariableSize(const mxArray& array, std::string_view name);

// "" when the array can be stored under name, else why not.
std::string CheckVariable(const mxArray* array, std::string_view name);

// One top-level element of a file: where it starts and how many bytes it
// takes, tag and padding included, and the file's byte order.
struct MatElement {
  uint64_t offset = 0;
  uint64_t size = 0;
  bool bigEndian = false;
};

inline constexpr uint64_t kMatHeaderSize = 128;

// Walks the elements of a MAT 5 file, of either byte order. False (with the
// reason) when the header is wrong or an element runs past the end of the
// file. The file's byte order goes to bigEndian, when given, once the header
// is read.
bool ListMatElements(const std::string& path, std::vector<MatElement>& elements, std::string& error,
                     bool* bigEndian = nullptr);
// The same in a file open for reading.
bool ListMatElements(CBinaryFile& file, std::vector<MatElement>& elements, std::string& error,
                     bool* bigEndian = nullptr);

// A 16- or 32-bit field stored in the file's byte order.
uint16_t MatU16(const uint8_t* bytes, bool bigEndian);
uint32_t MatU32(const uint8_t* bytes, bool bigEndian);
// Puts count values of width bytes each, stored big-endian, into this
// machine's (little-endian) order.
void SwapMatValues(uint8_t* values, uint64_t count, uint64_t width);

// Elements to take from a file.
struct SMatPiece {
  std::string path;
  std::vector<MatElement> elements;
};

// Writes the header of the first piece's file and the elements of every
// piece, in order, to a new hidden file beside target, then puts it in
// target's place; hold holds it there (see CHiddenFileHold).
bool AssembleMatFile(const std::vector<SMatPiece>& pieces, const std::string& target, CHiddenFileHold& hold,
                     std::string& error);

}  // namespace matlayer
