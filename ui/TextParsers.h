#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Strict parsers of the texts typed into dialogs.

// A decimal integer: optional leading '-', then only digits (no spaces, no
// '+'). A value outside the 32-bit range is not an integer. On a bad
// character the value is left alone; an empty text or a lone "-" write 0.
bool ParseInt(const char* text, int* value);
// The same, except that a lone "-" is accepted as 0.
bool ParseIntString(const std::string& text, int* value);
// An integer part, optionally "." and a fraction of digits ("1." and "-0.5"
// pass, ".5" and "1.2.3" fail).
bool ParseReal(const char* text, double* value);
// Numbers and ranges ("1,3-5", "5-2") separated by space, ',', ':' or ';'.
// The list is emptied first; on failure it keeps what was read before the
// error and error holds the reason.
bool ParseIntList(const std::string& text, std::vector<int>& list, std::string& error);

// Longest list ParseIntList builds (a range such as "1-2000000000" would
// otherwise take all memory).
inline constexpr size_t kMaxIntListLength = 1000000;

std::string FormatDottedQuad(const std::array<uint8_t, 4>& quad);
// Four numbers 0..255 separated by '.'; on failure the bytes already read stay written.
bool ParseDottedQuad(const std::string& text, std::array<uint8_t, 4>& quad);
