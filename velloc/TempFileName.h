#pragma once

// Unique temporary file names for RetrieveVelloc.

#include <string>

namespace velloc {

// Creates a new empty file "<folder>/<pre>XXXXXX.tmp" atomically, where pre
// is up to the first three characters of prefix, and returns its path; ""
// when the folder is empty, the prefix holds a path separator or no file
// could be made.
std::string MakeTempFileName(const std::string& folder, const std::string& prefix);

}  // namespace velloc
