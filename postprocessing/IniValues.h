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
// A count: the whole text (blanks aside) is one "%d" number, so "NaN",
// "0x1", "3 channels" or an empty text read as no number.
EIniNumber ReadIniWholeInt(const std::string& text, int32_t& value);

// Names of the workspace records hold at most 29 characters.
inline constexpr size_t kWorkspaceNameLength = 29;
std::string CutName(const std::string& name, size_t length = kWorkspaceNameLength);
