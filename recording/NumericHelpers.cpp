/*
 * Standalone numeric helpers for the recording: splitting and timing of 64-bit sample counts, rate
 * divider and block length sizing, rounding, powers, and the text of status codes. Apart from the
 * shared wrap unit from the header, they hold no state, and none depends on another being called
 * first.
 */
#include "recording/NumericHelpers.h"

#include <cmath>
#include <cstring>

// Counts up to 0xFFFFFFFF go whole into low with no wraps. Above that, wraps is the smallest k
// leaving low within 32 bits; for example, 2^32 gives k = 1 and low = 1, since 1*0xFFFFFFFF + 1 =
// 2^32. The result is always 0.
int SplitSampleCount(int64_t count, uint16_t& wraps, uint32_t& low) {
  wraps = 0;
  if (count <= static_cast<int64_t>(kSampleWrapUnit)) {
    low = static_cast<uint32_t>(count);
    return 0;
  }
  uint64_t n = static_cast<uint64_t>(count);
  uint64_t k = (n - 0x100000000ull) / kSampleWrapUnit + 1;
  low = static_cast<uint32_t>(n - k * kSampleWrapUnit);
  wraps = static_cast<uint16_t>(k);
  return 0;
}

uint32_t JoinSampleCount(uint16_t, uint32_t low) { return low; }

int TimeToSplitSampleCount(uint16_t& wraps, uint32_t& low, double time, double rate) {
  // Adding 0.5 before truncation rounds a non-negative sample count to the nearest whole number.
  return SplitSampleCount(static_cast<int64_t>(time * rate + 0.5), wraps, low);
}

double SampleCountToTime(uint32_t count, double rate) { return count / rate; }

double SampleCountToTime(uint16_t wraps, uint32_t low, double rate) {
  return SampleCountToTime(JoinSampleCount(wraps, low), rate);
}

// For example, with period 1 the base is 1e6; a 250 kHz channel gives a threshold of 250001, and
// after halving to 500000 and then 250000, the function returns 2. When the base falls to 40 or
// below, the loop ends and returns k, which is one more than the halvings done.
int GetRateDividerExponent(float rateKHz, float clockPeriod) {
  double base = 1000000.0 / clockPeriod;
  int threshold = static_cast<int>(rateKHz * 1000.0f) + 1;
  int k = 1;
  while (static_cast<int>(base) > 40) {
    if (threshold >= static_cast<int>(base)) return k - 1;
    base /= 2;
    ++k;
  }
  return k;
}

// c = max(e2, 8) - e1, and length = 125 * 2^c, or 0 when c is negative. For example, e1 = 5 and e2
// = 6 give 1000, which halves to 62 while the companion is multiplied by 16.
int FitBlockLength(int& companion, int& length, int16_t e1, int16_t e2) {
  int16_t c = static_cast<int16_t>((e2 > 8 ? e2 : 8) - e1);
  length = c < 0 ? 0 : static_cast<int>(std::trunc(std::pow(2.0, c))) * 125;
  while (length > 100) {
    companion *= 2;
    length /= 2;
  }
  return length;
}

// For example, 3.0000005 gives 3, while 3.1 gives 4.
double RoundUpWithTolerance(double x) {
  double whole = std::floor(x);
  if (x - whole <= 1e-6) return whole;
  return std::ceil(x);
}

// Squaring by bits of n: x^5 multiplies in x and x^4. A negative n takes the reciprocal.
double IntPower(double x, int n) {
  if (n < 0) return 1.0 / IntPower(x, -n);
  double result = 1.0;
  double square = x;
  for (unsigned e = static_cast<unsigned>(n); e; e >>= 1) {
    if (e & 1) result *= square;
    square *= square;
  }
  return result;
}

void HalveAbove900(int& count, int& length) {
  while (length > 900) {
    count *= 2;
    length /= 2;
  }
}

int CountForQuotient(float a, float b) {
  const double start = std::trunc(static_cast<double>(a) * static_cast<double>(b));
  // A non-positive or NaN b, a non-finite a, or a start beyond the int range gives -1 without
  // searching.
  if (!(b > 0.0f) || !std::isfinite(a) || !(std::fabs(start) < 2147483000.0)) return -1;
  // k / b grows with k: past a, no later k can give it.
  for (int64_t k = static_cast<int64_t>(start); k <= INT32_MAX; ++k) {
    const float quotient = static_cast<float>(k) / b;
    if (quotient == a) return static_cast<int>(k);
    if (quotient > a) return -1;
  }
  return -1;
}

int FindLastChar(const std::string& text, char c) {
  size_t pos = text.rfind(c);
  return pos == std::string::npos ? -1 : static_cast<int>(pos);
}

int WriteStatusText(int code, char* buffer, size_t size) {
  if (!buffer || size == 0) return 0;
  const char* text;
  switch (code) {
    case 0: text = "No error"; break;
    case 3: text = "Invalid format"; break;
    case 4: text = "Buffer is full"; break;
    case 5: text = "Buffer is empty"; break;
    case 6: text = "The object already destroyed"; break;
    case 50: text = "The objected already created"; break;
    case 57: text = "Invalid index"; break;
    case -1: text = "Invalid handle"; break;
    case -2: text = "Null pointer"; break;
    case -3: text = "Missing arguments"; break;
    case -4: text = "there is insufficient memory for the allocation request"; break;
    default: text = "Undefined error"; break;
  }
  size_t n = std::strlen(text);
  // The text is cut to size - 1 characters and always ends with a NUL; for example, size 5 gives
  // "No e". The function returns 1 whenever a buffer was written.
  if (n >= size) n = size - 1;
  std::memcpy(buffer, text, n);
  buffer[n] = '\0';
  return 1;
}
