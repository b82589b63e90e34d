/*
 * Renders numbers with std::to_chars, which ignores the locale, and the time stamp with snprintf.
 * A failed conversion yields an empty string.
 */
#include "velloc/NumberFormat.h"

#include <charconv>
#include <cstdio>
#include <system_error>

namespace velloc {

std::string FormatGeneral(double value) {
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
  if (ec != std::errc()) return std::string();
  std::string text(buffer, end);
  size_t e = text.find('e');
  if (e != std::string::npos && e + 1 < text.size()) {
    // to_chars writes at least two exponent digits; widen to three.
    size_t digits = text.size() - (e + 2);
    // digits counts the characters after the sign. For example, 1.5e+06 has two, so one zero is
    // inserted to give 1.5e+006.
    if (digits < 3) text.insert(e + 2, 3 - digits, '0');
  }
  return text;
}

std::string FormatFixed(double value, int decimals) {
  char buffer[400];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  if (ec != std::errc()) return std::string();
  return std::string(buffer, end);
}

std::string FormatTimeStampPrefix(uint32_t timeStamp) {
  char buffer[16];
  // Time stamp 42 becomes "0000000042 ". Its eleven characters and the terminator fit in 16 bytes.
  std::snprintf(buffer, sizeof buffer, "%010u ", static_cast<unsigned>(timeStamp));
  return buffer;
}

}  // namespace velloc
