#pragma once

// Single-byte text of the recordings (Windows-1252) and the 16-bit characters
// of MAT-file char arrays.

#include <cstdint>
#include <string>
#include <string_view>

// The UTF-16 code unit of a byte; the five bytes the code page leaves
// undefined keep their value.
std::uint16_t Windows1252ToUtf16(unsigned char byte);

// The byte of a UTF-16 code unit, or '?' when the code page has none.
char Utf16ToWindows1252(std::uint16_t unit);

// Windows-1252 text as UTF-8, for showing.
std::string Windows1252ToUtf8(std::string_view text);
