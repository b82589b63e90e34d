#include "postprocessing/IniValues.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <limits>

#include "platform/Paths.h"

int ParseIniFlag(const std::string& value) { return EqualsNoCase(value, "True") || value == "1" ? 1 : 0; }

const char* FormatIniFlag(int flag) { return flag ? "True" : "False"; }

std::string FormatIniFloat(double value) {
  char buffer[400];  // the widest double in fixed notation fits
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
  if (result.ec != std::errc()) return "0.000000";
  return std::string(buffer, result.ptr);
}

namespace {

// Skips the blanks scanf skips and an optional sign; the digits begin at the
// returned position.
size_t SkipBlanksAndSign(const std::string& text, bool& negative) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r' ||
                             text[i] == '\v' || text[i] == '\f'))
    ++i;
  negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  return i;
}

// Reads the decimal digits as a magnitude; false when there are none.
EIniNumber ReadMagnitude(const std::string& text, bool& negative, uint64_t& magnitude) {
  const size_t at = SkipBlanksAndSign(text, negative);
  const char* first = text.data() + at;
  const char* last = text.data() + text.size();
  if (first == last || *first < '0' || *first > '9') return EIniNumber::eNoNumber;
  auto result = std::from_chars(first, last, magnitude);
  if (result.ec == std::errc::result_out_of_range) return EIniNumber::eOutOfRange;
  return result.ec == std::errc() ? EIniNumber::eRead : EIniNumber::eNoNumber;
}

// The text without the blanks around it.
std::string Trimmed(const std::string& text) {
  const char* blanks = " \t\n\r\v\f";
  const size_t first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(blanks) + 1 - first);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Passes over the digits from at; how many there were.
size_t SkipDigits(const std::string& text, size_t& at) {
  const size_t first = at;
  while (at < text.size() && IsDigit(text[at])) ++at;
  return at - first;
}

// The text, blanks aside, when it is an optional sign and digits; else "".
std::string WholeNumberText(const std::string& text) {
  const std::string number = Trimmed(text);
  size_t at = number.empty() || (number[0] != '+' && number[0] != '-') ? 0 : 1;
  return SkipDigits(number, at) > 0 && at == number.size() ? number : std::string();
}

// The text, blanks aside, when it is an optional sign, digits with an
// optional decimal point (a digit on one side at least) and an optional
// exponent; else "".
std::string DecimalNumberText(const std::string& text) {
  const std::string number = Trimmed(text);
  size_t at = number.empty() || (number[0] != '+' && number[0] != '-') ? 0 : 1;
  size_t digits = SkipDigits(number, at);
  if (at < number.size() && number[at] == '.') digits += SkipDigits(number, ++at);
  if (digits == 0) return std::string();
  if (at < number.size() && (number[at] == 'e' || number[at] == 'E')) {
    ++at;
    if (at < number.size() && (number[at] == '+' || number[at] == '-')) ++at;
    if (SkipDigits(number, at) == 0) return std::string();
  }
  return at == number.size() ? number : std::string();
}

}  // namespace

EIniNumber ReadIniUnsigned(const std::string& text, uint32_t& value) {
  bool negative = false;
  uint64_t magnitude = 0;
  EIniNumber result = ReadMagnitude(text, negative, magnitude);
  if (result != EIniNumber::eRead) return result;
  if ((negative && magnitude != 0) || magnitude > std::numeric_limits<uint32_t>::max()) return EIniNumber::eOutOfRange;
  value = static_cast<uint32_t>(magnitude);
  return EIniNumber::eRead;
}

EIniNumber ReadIniInt(const std::string& text, int32_t& value) {
  bool negative = false;
  uint64_t magnitude = 0;
  EIniNumber result = ReadMagnitude(text, negative, magnitude);
  if (result != EIniNumber::eRead) return result;
  const uint64_t limit = negative ? uint64_t(std::numeric_limits<int32_t>::max()) + 1 : std::numeric_limits<int32_t>::max();
  if (magnitude > limit) return EIniNumber::eOutOfRange;
  value = negative ? static_cast<int32_t>(-static_cast<int64_t>(magnitude)) : static_cast<int32_t>(magnitude);
  return EIniNumber::eRead;
}

EIniNumber ReadIniWholeInt(const std::string& text, int32_t& value) {
  const std::string number = WholeNumberText(text);
  return number.empty() ? EIniNumber::eNoNumber : ReadIniInt(number, value);
}

EIniNumber ReadIniWholeUnsigned(const std::string& text, uint32_t& value) {
  const std::string number = WholeNumberText(text);
  return number.empty() ? EIniNumber::eNoNumber : ReadIniUnsigned(number, value);
}

EIniNumber ReadIniDecimal(const std::string& text, float& value) {
  const std::string number = DecimalNumberText(text);
  return number.empty() ? EIniNumber::eNoNumber : ReadIniFloat(number, value);
}

EIniNumber ReadIniFloat(const std::string& text, float& value) {
  bool negative = false;
  const size_t at = SkipBlanksAndSign(text, negative);
  const char* first = text.data() + at;
  const char* last = text.data() + text.size();
  if (first == last) return EIniNumber::eNoNumber;
  const char c = *first;
  if (c == 'i' || c == 'I' || c == 'n' || c == 'N') {
    // "inf" and "nan" are numbers to scanf, but no field can use them.
    double probe = 0;
    if (std::from_chars(first, last, probe).ec == std::errc()) return EIniNumber::eOutOfRange;
    return EIniNumber::eNoNumber;
  }
  if (!((c >= '0' && c <= '9') || c == '.')) return EIniNumber::eNoNumber;
  double read = 0;
  auto result = std::from_chars(first, last, read, std::chars_format::fixed | std::chars_format::scientific);
  if (result.ec == std::errc::result_out_of_range) {
    // A value too small for a double reads as 0; one too large is refused.
    const std::string digits(first, result.ptr);
    const size_t e = digits.find_first_of("eE");
    if (e != std::string::npos && e + 1 < digits.size() && digits[e + 1] == '-') {
      value = 0.0f;
      return EIniNumber::eRead;
    }
    return EIniNumber::eOutOfRange;
  }
  if (result.ec != std::errc()) return EIniNumber::eNoNumber;
  if (!std::isfinite(read) || std::fabs(read) > FLT_MAX) return EIniNumber::eOutOfRange;
  value = static_cast<float>(negative ? -read : read);
  return EIniNumber::eRead;
}

std::string CutName(const std::string& name, size_t length) {
  return name.size() > length ? name.substr(0, length) : name;
}
