#pragma once

#include <cstdarg>
#include <string>

// printf into a string of whatever length the text needs: nothing is cut.
// An encoding error gives an empty string.
std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string FormatTextV(const char* format, va_list args) __attribute__((format(printf, 1, 0)));
