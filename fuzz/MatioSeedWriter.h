#pragma once

// MAT files for the seed corpus written by matio itself, in the layouts our
// own writer never makes: MAT 5 without compression, cells, and MAT 7.3.

#include <string>

namespace matseeds {

enum class ELayout { eMat5, eMat5Compressed, eMat73 };

// A matrix, a text, a structure holding a cell and a text, and a cell
// holding a structure and a matrix. False when the file could not be written.
bool WriteNestedVariables(const std::string& path, ELayout layout);

// The variables the MATLAB import reads (one channel of 100 samples at
// 1 kHz from 0.5 s), then a structure and a cell it does not know.
bool WriteImportVariables(const std::string& path, ELayout layout);

}  // namespace matseeds
