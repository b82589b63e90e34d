/*
 * Parses and formats text forms of integers, reals, integer lists and dotted quads. ParseInt
 * accepts only an optional leading minus and decimal digits within the 32-bit range. The list and
 * quad parsers split their text and check each piece with ParseIntString, which also accepts a
 * lone "-" as zero. Each parser returns false on bad input; ParseIntList also writes a message
 * into error.
 */
#include "ui/TextParsers.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Digits of an integer (after its sign); false on any other character or
// when the value leaves the 32-bit range.
bool ParseDigits(const char* digits, bool negative, int* value) {
  // An empty digit string fails, so "-" alone never parses here.
  if (*digits == '\0') return false;
  int64_t magnitude = 0;
  for (const char* c = digits; *c; ++c) {
    if (*c < '0' || *c > '9') return false;
    magnitude = magnitude * 10 + (*c - '0');
    // The limit is one past INT32_MAX, so "-2147483648" passes, and checking after each digit
    // keeps the 64-bit sum from overflowing.
    if (magnitude > int64_t(INT32_MAX) + 1) return false;
  }
  int64_t signedValue = negative ? -magnitude : magnitude;
  // A positive magnitude of 2147483648 is rejected here, though its negative passes.
  if (signedValue > INT32_MAX) return false;
  *value = static_cast<int>(signedValue);
  return true;
}

bool IsListDelimiter(char c) { return c == ' ' || c == ',' || c == ':' || c == ';'; }

}  // namespace

bool ParseInt(const char* text, int* value) {
  if (!text || !value) return false;
  bool negative = text[0] == '-';
  const char* digits = negative ? text + 1 : text;
  // Empty text or a lone minus sets the value to 0 yet fails; "+5" also fails, since '+' is not a
  // digit.
  if (*digits == '\0') {
    *value = 0;
    return false;
  }
  return ParseDigits(digits, negative, value);
}

bool ParseIntString(const std::string& text, int* value) {
  // Unlike ParseInt, a lone minus is accepted as 0, so list and quad pieces treat "-" as a number.
  if (text == "-") {
    *value = 0;
    return true;
  }
  return ParseInt(text.c_str(), value);
}

bool ParseReal(const char* text, double* value) {
  if (!text || !value) return false;
  const char* dot = std::strchr(text, '.');
  // A leading dot fails, as in ".5"; "-.5" also fails because "-" is rejected by ParseInt.
  if (dot == text) return false;
  std::string integerPart = dot ? std::string(text, dot) : std::string(text);
  std::string fraction = dot ? std::string(dot + 1) : std::string();
  int whole = 0;
  if (!ParseInt(integerPart.c_str(), &whole)) return false;
  if (!fraction.empty()) {
    // Only the first dot splits the text, so a second dot lands in the fraction and fails this
    // digit check.
    if (fraction.find_first_not_of("0123456789") != std::string::npos) return false;
  }
  // The syntax is checked; the digits themselves are converted as one number,
  // so long fractions keep their precision.
  *value = std::strtod((integerPart + "." + (fraction.empty() ? "0" : fraction)).c_str(), nullptr);
  return true;
}

bool ParseIntList(const std::string& text, std::vector<int>& list, std::string& error) {
  list.clear();
  std::string rest = text;
  char message[512];
  while (!rest.empty()) {
    size_t delimiter = 0;
    while (delimiter < rest.size() && !IsListDelimiter(rest[delimiter])) ++delimiter;
    std::string token;
    if (delimiter < rest.size()) {
      // Two delimiters in a row also fail here, since "1,,2" leaves ",2" after the first token.
      if (delimiter == 0) {
        error = "Format illegal: delimiter at start of list";
        return false;
      }
      if (delimiter == rest.size() - 1) {
        error = "Format illegal: delimiter at end of list";
        return false;
      }
      token = rest.substr(0, delimiter);
      rest = rest.substr(delimiter + 1);
    } else {
      token = rest;
      rest.clear();
    }
    // The first dash splits a range, so "3--2" gives the ends 3 and -2, but "-3-5" fails as a
    // missing start.
    size_t dash = token.find('-');
    if (dash != std::string::npos) {
      if (dash == 0) {
        std::snprintf(message, sizeof message, "Format illegal: [%s] missing range start", token.c_str());
        error = message;
        return false;
      }
      if (dash == token.size() - 1) {
        std::snprintf(message, sizeof message, "Format illegal: [%s] missing range end", token.c_str());
        error = message;
        return false;
      }
      int ends[2];
      const std::string parts[2] = {token.substr(0, dash), token.substr(dash + 1)};
      for (int i = 0; i < 2; ++i) {
        if (!ParseIntString(parts[i], &ends[i])) {
          std::snprintf(message, sizeof message, "Format illegal: [%s] is not integer", parts[i].c_str());
          error = message;
          return false;
        }
      }
      // The ends may come in either order, and "5-2" yields 2, 3, 4 and 5. The 64-bit values keep
      // high - low + 1 from overflowing.
      int64_t low = std::min(ends[0], ends[1]);
      int64_t high = std::max(ends[0], ends[1]);
      // The list never grows past kMaxIntListLength, so the subtraction cannot wrap. The range is
      // rejected before any of it is added.
      if (high - low + 1 > int64_t(kMaxIntListLength - list.size())) {
        std::snprintf(message, sizeof message, "Format illegal: [%s] range too long", token.c_str());
        error = message;
        return false;
      }
      for (int64_t number = low; number <= high; ++number) list.push_back(static_cast<int>(number));
    } else {
      int number = 0;
      if (!ParseIntString(token, &number)) {
        std::snprintf(message, sizeof message, "Format illegal: [%s] is not integer.", token.c_str());
        error = message;
        return false;
      }
      if (list.size() >= kMaxIntListLength) {
        error = "Format illegal: list too long";
        return false;
      }
      list.push_back(number);
    }
  }
  return true;
}

std::string FormatDottedQuad(const std::array<uint8_t, 4>& quad) {
  char text[32];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", quad[0], quad[1], quad[2], quad[3]);
  return text;
}

bool ParseDottedQuad(const std::string& text, std::array<uint8_t, 4>& quad) {
  size_t start = 0;
  for (int i = 0; i < 4; ++i) {
    std::string part;
    if (i < 3) {
      size_t dot = text.find('.', start);
      // An empty piece between dots fails, as in "1..2.3".
      if (dot == std::string::npos || dot == start) return false;
      part = text.substr(start, dot - start);
      start = dot + 1;
    } else {
      // The last piece takes the remaining text, so an extra dot there makes ParseIntString fail.
      part = text.substr(start);
    }
    int number = 0;
    // The unsigned cast turns negatives into huge values, so -1 and 256 both fail. On failure, the
    // bytes already stored in quad stay overwritten.
    if (!ParseIntString(part, &number) || static_cast<unsigned>(number) > 255u) return false;
    quad[i] = static_cast<uint8_t>(number);
  }
  return true;
}
