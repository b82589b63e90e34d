#pragma once

// What a MAT 5 variable declares about itself, read from its element before
// the variable is read: the declared size is checked against the bytes the
// file holds for it, so no damaged header makes the reader allocate more
// than the file can fill.

#include <string>

#include "platform/mat/MatFormat.h"

namespace matlayer {

// Deflate never packs more than this many bytes into one.
inline constexpr uint64_t kMaxDeflateRatio = 1032;

// "" when the variable of the element can be read; else why not, naming the
// variable (or its place in the file when its name cannot be read). Every
// element of an array takes at least one byte of the file, before
// compression; a compressed element gives at most kMaxDeflateRatio bytes for
// each of its own.
std::string CheckDeclaredSize(const std::string& path, const MatElement& element);

}  // namespace matlayer
