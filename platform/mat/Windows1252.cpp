/*
 * Converts between Windows-1252 bytes and UTF-16 code units through one table for bytes 0x80 to
 * 0x9F, while every other byte keeps its value as its code unit. The UTF-8 conversion goes byte by
 * byte through that UTF-16 unit.
 */
#include "platform/mat/Windows1252.h"

namespace {

// Bytes 0x80 to 0x9F; the undefined ones map to themselves.
constexpr std::uint16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

}  // namespace

std::uint16_t Windows1252ToUtf16(unsigned char byte) {
  if (byte >= 0x80 && byte <= 0x9F) return kHighControls[byte - 0x80];
  return byte;
}

char Utf16ToWindows1252(std::uint16_t unit) {
  // Units below 0x80 and from 0xA0 to 0xFF are their own bytes. Other units are searched for in
  // the table, so an undefined byte, which maps to itself, converts back to the same byte.
  if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) return static_cast<char>(unit);
  for (int i = 0; i < 32; ++i) {
    if (kHighControls[i] == unit) return static_cast<char>(0x80 + i);
  }
  return '?';
}

std::string Windows1252ToUtf8(std::string_view text) {
  std::string utf8;
  for (const char byte : text) {
    const std::uint16_t unit = Windows1252ToUtf16(static_cast<unsigned char>(byte));
    if (unit < 0x80) {
      utf8 += static_cast<char>(unit);
    } else if (unit < 0x800) {
      utf8 += static_cast<char>(0xC0 | (unit >> 6));
      utf8 += static_cast<char>(0x80 | (unit & 0x3F));
    } else {
      utf8 += static_cast<char>(0xE0 | (unit >> 12));
      utf8 += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
      utf8 += static_cast<char>(0x80 | (unit & 0x3F));
    }
  }
  return utf8;
}
