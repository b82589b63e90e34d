#pragma once

// Our own MAT 5 encoding of numeric, char and structure arrays, for variables
// whose data are made piece by piece while they are written (generated
// arrays): the variable goes through zlib in pieces and is never held whole.

#include <memory>
#include <string>
#include <string_view>

class CBlockDeflater;
struct mxArray;

namespace matlayer {

// The block deflater for AppendCompressedVariable, at the level and memory of
// the encoder's own single streams.
std::unique_ptr<CBlockDeflater> MakeVariableBlockDeflater();

// Appends the array as one compressed variable to the end of the MAT 5 file
// at path. False, with the reason, when the array holds a class this encoder
// does not write or the file cannot be written; the file may then end with a
// partial variable. A variable of a block or more is deflated through blocks,
// on its workers.
bool AppendCompressedVariable(const std::string& path, const mxArray& array, std::string_view name,
                              CBlockDeflater& blocks, std::string& error);

}  // namespace matlayer
