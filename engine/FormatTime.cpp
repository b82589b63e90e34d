/*
 * Formats a time as local time with strftime; when the text does not fit, strftime writes nothing
 * and the result is empty.
 */
#include "engine/FormatTime.h"

std::string FormatTime(std::time_t time, const char* format) {
  if (!format) return std::string();
  std::tm local{};
  if (!localtime_r(&time, &local)) return std::string();
  char text[129];
  const size_t n = std::strftime(text, sizeof text, format, &local);
  return std::string(text, n);
}
