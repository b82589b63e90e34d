#pragma once

// The top array of a MAT 5 element read straight from the file: a char or
// a double array (a complex one's imaginary parts apart), its values
// converted as the MAT library converts them. The element must have been
// checked (CheckDeclaredSize): what it declares is there.

#include <memory>

#include "platform/BinaryFile.h"
#include "platform/mat/MatFormat.h"
#include "platform/mat/MxArrayImpl.h"

namespace matlayer {

// Null when the element holds no char or double array that can be read, or
// memory runs out. The imaginary parts of a complex double array go to
// imaginary when it is given (null for a real array).
std::unique_ptr<mxArray> ReadMat5Array(CBinaryFile& file, const MatElement& element,
                                       std::unique_ptr<mxArray>* imaginary);

}  // namespace matlayer
