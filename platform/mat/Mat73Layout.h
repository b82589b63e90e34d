#pragma once

// The arrays of a MAT 7.3 file (HDF5) as the file declares them, checked
// before matio reads any: matio allocates what a dataset's dimensions declare
// before it finds that the file does not hold the data, and follows the
// references of cells wherever they lead.

#include <string>

namespace matlayer {

// "" when every variable of the file can be read; else why not, naming the
// variable. Every dataset reached from a variable (through structures and the
// references of cells, as often as it is reached) must hold the data its
// dimensions declare, compressed at most kMaxDeflateRatio to one; all of them
// together at most that ratio times the file. Nesting is bounded, and a
// reference back into the arrays holding it is refused, and so is any link
// or dataset that leads out of the file (Mat73Reach). "" too when the file
// cannot be opened as HDF5 (matio then says why). variables: how many the
// file holds (up to the refused one). matio must be loaded.
std::string CheckMat73Arrays(const std::string& path, size_t& variables);

}  // namespace matlayer
