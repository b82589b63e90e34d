#pragma once

// Display texts of the codes that validation messages and text lines name.

#include <cstdint>
#include <string>

namespace velloc {

// "Name(code)" for a code with a name, "(code)" otherwise; the code is the
// signed 16-bit field of the record.
std::string CommandTypeToText(int16_t code);
std::string StatusTypeToText(int16_t code);
std::string GenMessageCodeToText(int16_t code);

// 1 "Down", 2 "Up", 3 "UpDown", 4 "Change", else "NotDefined".
const char* LevelDirectionName(int direction);
// Electrode contact types 0-15, else "Unknown".
const char* ContactTypeName(int type);

}  // namespace velloc
