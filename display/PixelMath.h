#pragma once

#include <climits>
#include <cmath>

// Truncation toward zero of a double to int, limited to the int range
// (NaN gives 0), so far-off values land off screen instead of wrapping.
inline int TruncToInt(double value) {
  if (std::isnan(value)) return 0;
  if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (value <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(value);
}
