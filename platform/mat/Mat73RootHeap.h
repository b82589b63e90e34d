#pragma once

// The root group of a MAT 7.3 file (HDF5) seen from its bytes, before HDF5
// lists it: a group of the old style keeps its links' names in a local
// heap, whose declared size HDF5 takes in memory at once, however little
// of it the file holds.

#include <cstdint>
#include <string>

namespace matlayer {

// False when the root group keeps its names in a local heap that declares
// more bytes than the file's HDF5 data hold (declared then says how many);
// true otherwise, and when the file's structures cannot be followed (HDF5
// then meets and reports the damage itself).
bool Mat73RootHeapFits(const std::string& path, uint64_t& declared);

}  // namespace matlayer
