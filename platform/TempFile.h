#pragma once

#include <string>

// Creates a new empty file with a unique name in the temporary folder
// (TMPDIR honoured), its name starting with prefix. Returns the path, or ""
// when no file could be made.
std::string MakeUniqueTempFile(const std::string& prefix, const std::string& suffix = "");
