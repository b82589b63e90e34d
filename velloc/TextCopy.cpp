/*
 * Copies a text into a caller's buffer, cutting it to leave room for one terminator.
 */
#include "velloc/TextCopy.h"

#include <cstring>

namespace velloc {

bool CopyStringToBuffer(std::string_view text, char* buffer, int bufferLen) {
  if (!buffer || bufferLen < 1) return false;
  size_t n = text.size();
  // One byte is kept for the terminator; bufferLen 1 gives room 0 and writes just '\0'.
  size_t room = static_cast<size_t>(bufferLen) - 1;
  if (n > room) n = room;
  if (n) std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return true;
}

}  // namespace velloc
