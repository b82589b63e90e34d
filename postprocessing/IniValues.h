#pragma once

#include <cstdint>
#include <string>

// Values of the workspace and defaults ini files, read and written the same
// way in every locale.

// "True" in any letter case, or exactly "1", is true; anything else is false.
int ParseIniFlag(const std::string& value);
const char* FormatIniFlag(int flag);

// "%f": six decimals, '.' as the decimal point.
std::string FormatIniFloat(double value);

enum class EIniNumber {
  eRead,        // a number was read from the start of the text
  eNoNumber,    // the text does not start with a number: the field keeps its value
  eOutOfRange,  // a number that the field cannot hold
};

// Numbers as "%u", "%d" and "%f" read them from the start of the text
// (leading blanks, an optional sign), with the range of the field checked:
// a value the field cannot hold, a negative unsigned value and a float that
// is not finite are out of range.
EIniNumber ReadIniUnsigned(const std::string& text, uint32_t& value);
EIniNumber ReadIniInt(const std::string& text, int32_t& value);
EIniNumber ReadIniFloat(const std::string& text, float& value);
// Numbers that take the whole text, blanks aside: a whole number (an
// optional sign and decimal digits) or, for a float, a finite decimal number
// (digits with an optional point and exponent). Anything else ("NaN", "inf",
// "0x10", "3 channels", "1.5" for a whole number, an empty text) reads as no
// number; a number the field cannot hold is out of range, as above.
EIniNumber ReadIniWholeInt(const std::string& text, int32_t& value);
EIniNumber ReadIniWholeUnsigned(const std::string& text, uint32_t& value);
EIniNumber ReadIniDecimal(const std::string& text, float& value);

// Names of the workspace records hold at most 29 characters.
inline constexpr size_t kWorkspaceNameLength = 29;
std::string CutName(const std::string& name, size_t length = kWorkspaceNameLength);
