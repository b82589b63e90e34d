/*
 * Turns imported doubles into the 16-bit samples a map file stores, and works out each channel's
 * block size from its rate and the lowest rate among all channels.
 */
#include "dialogs/MatImportChannel.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "recording/NumericHelpers.h"

namespace {

constexpr float kClockPeriodUs = 1.25f;
constexpr float kLowestRateStartKHz = 800.0f;

}  // namespace

int16_t ImportedSample(double value) {
  if (std::isnan(value)) return 0;
  // A cast to int64_t is only defined inside its range, so values at or beyond 2^63 are clamped
  // first. 70000.9 then gives 70000, whose low 16 bits are 4464; -1.5 gives -1.
  constexpr double kLimit = 9223372036854775807.0;  // 2^63
  const double whole = std::trunc(value);
  const int64_t integer = whole >= kLimit    ? std::numeric_limits<int64_t>::max()
                          : whole <= -kLimit ? std::numeric_limits<int64_t>::min()
                                             : static_cast<int64_t>(whole);
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(integer) & 0xFFFFu));
}

std::vector<int> ImportBlockSizes(const std::vector<double>& ratesKHz) {
  // Rates at or above 800 kHz leave the lowest rate at 800.
  float lowestRate = kLowestRateStartKHz;
  for (double rate : ratesKHz) lowestRate = std::min(lowestRate, static_cast<float>(rate));
  const int lowestExponent = GetRateDividerExponent(lowestRate, kClockPeriodUs);
  std::vector<int> sizes;
  for (double rate : ratesKHz) {
    int companion = 1, size = 0;
    FitBlockLength(companion, size,
                   static_cast<int16_t>(GetRateDividerExponent(static_cast<float>(rate), kClockPeriodUs)),
                   static_cast<int16_t>(lowestExponent));
    sizes.push_back(size);
  }
  return sizes;
}
