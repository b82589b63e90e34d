#pragma once

// Copies of library texts into buffers that callers own and size.

#include <string_view>

namespace velloc {

// Writes the text into buffer, cut to bufferLen - 1 characters and always
// terminated. Writes nothing when buffer is null or bufferLen is below 1;
// returns whether anything was written.
bool CopyStringToBuffer(std::string_view text, char* buffer, int bufferLen);

}  // namespace velloc
