#pragma once

// What a MAT 5 variable declares about itself, read from its element before
// the variable is read: every array in it, nested ones included, is checked
// in bytes against what the file holds for it, so no damaged header makes
// the reader allocate more than the file can fill.

#include <functional>
#include <string>
#include <vector>

#include "platform/BinaryFile.h"
#include "platform/mat/MatFormat.h"

namespace matlayer {

// What the top array of a MAT 5 element says of itself, read in fixed memory.
struct SMat5ArrayHead {
  uint32_t classId = 0;  // as its array flags give it
  bool complex = false;  // and the flags that go with the class
  bool logical = false;
  std::vector<uint64_t> dims;
  uint64_t count = 0;  // elements
  std::string name;    // at most kMaxNameLength bytes
};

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
// The same in the file open as file (path names it in the reason).
std::string CheckDeclaredSize(CBinaryFile& file, const std::string& path, const MatElement& element);
// The same, reading the top array's head on the way into head (headRead
// says whether it was met whole); headMet, when given, is told of it as
// soon as it is met, before the array's data are checked.
using FMat5HeadMet = std::function<void(const SMat5ArrayHead&)>;
std::string CheckDeclaredSize(CBinaryFile& file, const std::string& path, const MatElement& element,
                              SMat5ArrayHead* head, bool* headRead, const FMat5HeadMet& headMet = {});


}  // namespace matlayer
