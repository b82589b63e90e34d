#pragma once

// Locale-independent number texts of the rendered lines.

#include <cstdint>
#include <string>

namespace velloc {

// General format with six significant digits; exponents have a sign and at
// least three digits ("1.5e+006").
std::string FormatGeneral(double value);
// Fixed notation with `decimals` digits after the point ("%.2f").
std::string FormatFixed(double value, int decimals);
// Ten digits with leading zeros and a blank ("%010u ").
std::string FormatTimeStampPrefix(uint32_t timeStamp);

}  // namespace velloc
