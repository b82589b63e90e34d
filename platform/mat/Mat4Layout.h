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

struct SMat4Listing {
  // Variables the file holds whole, from the first on.
  size_t whole = 0;
  // Why the next one cannot be read ("" when the file ends after the last).
  std::string problem;
};

SMat4Listing ListMat4Variables(const std::string& path);

}  // namespace matlayer
