#pragma once

// Our own MAT 5 encoding of numeric, char and structure arrays, for variables
// whose data are made piece by piece while they are written (generated
// arrays): the variable goes through zlib in pieces and is never held whole.

#include <string>
#include <string_view>

struct mxArray;

namespace matlayer {

// Appends the array as one compressed variable to the end of the MAT 5 file
// at path. False, with the reason, when the array holds a class this encoder
// does not write or the file cannot be written; the file may then end with a
// partial variable.
bool AppendCompressedVariable(const std::string& path, const mxArray& array, std::string_view name,
                              std::string& error);

}  // namespace matlayer
