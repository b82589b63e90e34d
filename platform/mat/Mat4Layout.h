#pragma once

// The variables of a MAT 4 file, as their headers declare them: each header
// gives the sizes of its name and its data, which must lie in the file before
// any of them is read (the reader allocates what a header declares).

#include <cstdint>
#include <string>
#include <vector>

namespace matlayer {

// Whether the first bytes of a file are the header of a MAT 5 or MAT 7.3
// file; a file without it can only be read as MAT 4.
bool HasMat5Header(const std::string& path);

// What a MAT 4 header says of its variable.
struct SMat4Head {
  std::string name;  // up to its NUL, at most 63 bytes kept
  int kind = 0;      // 0 numeric, 1 text, 2 sparse
  uint32_t rows = 0;
  uint32_t columns = 0;
};

struct SMat4Listing {
  // Variables the file holds whole, from the first on, and their headers.
  size_t whole = 0;
  std::vector<SMat4Head> heads;
  // Why the next one cannot be read ("" when the file ends after the last).
  std::string problem;
};

SMat4Listing ListMat4Variables(const std::string& path);

}  // namespace matlayer
