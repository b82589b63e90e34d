/*
 * Formats printf-style text into a std::string. It tries a 256-byte stack buffer first and formats
 * a second time, from a copy of the va_list, only when the text needs more room.
 */
#include "platform/FormatText.h"

#include <cstdio>

std::string FormatTextV(const char* format, va_list args) {
  if (!format) return {};
  char small[256];
  va_list again;
  // The copy is needed because the first vsnprintf consumes args. For a 300-byte result, the
  // string is sized to 301 for the terminator, then trimmed back to 300.
  va_copy(again, args);
  const int n = std::vsnprintf(small, sizeof small, format, args);
  std::string text;
  if (n >= 0 && static_cast<size_t>(n) < sizeof small) {
    text.assign(small, static_cast<size_t>(n));
  } else if (n >= 0) {
    text.resize(static_cast<size_t>(n) + 1);
    std::vsnprintf(text.data(), text.size(), format, again);
    text.resize(static_cast<size_t>(n));
  }
  va_end(again);
  return text;
}

std::string FormatText(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = FormatTextV(format, args);
  va_end(args);
  return text;
}
