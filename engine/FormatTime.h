#pragma once

#include <ctime>
#include <string>

// The local time formatted with strftime, at most 128 characters; "" for a
// null format or a text that does not fit.
std::string FormatTime(std::time_t time, const char* format);
