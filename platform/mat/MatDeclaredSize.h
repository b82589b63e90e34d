#pragma once

// What a MAT 5 variable declares about itself, read from its element before
// the variable is read: every array in it, nested ones included, is checked
// in bytes against what the file holds for it, so no damaged header makes
// the reader allocate more than the file can fill.

#include <string>

#include "platform/mat/MatFormat.h"

namespace matlayer {

// Deflate never packs more than this many bytes into one.
inline constexpr uint64_t kMaxDeflateRatio = 1032;
// Arrays nested deeper than this are refused (the reader recurses into them).
inline constexpr int kMaxNestingDepth = 100;

// "" when the variable of the element can be read; else why not, naming the
// variable (or its place in the file when its name cannot be read) and the
// array inside it. element.size is what the file holds of the element, which
// may be less than its tag declares. The data of every array must be there
// in full: a compressed element is inflated to see that (in fixed memory).
std::string CheckDeclaredSize(const std::string& path, const MatElement& element);

}  // namespace matlayer
