#pragma once

#include <cstdint>
#include <string>

// A 64-bit sample count travels as a 16-bit wrap count and a 32-bit low part:
// count = wraps * 0xFFFFFFFF + low.
constexpr uint64_t kSampleWrapUnit = 0xFFFFFFFFull;

int SplitSampleCount(int64_t count, uint16_t& wraps, uint32_t& low);

// The low part alone: the wrap count is not added back.
uint32_t JoinSampleCount(uint16_t wraps, uint32_t low);

int TimeToSplitSampleCount(uint16_t& wraps, uint32_t& low, double time, double rate);

double SampleCountToTime(uint32_t count, double rate);
double SampleCountToTime(uint16_t wraps, uint32_t low, double rate);

// Number of halvings of the base rate (1e6 / period) after which it no longer
// exceeds the channel's rate + 1 Hz.
int GetRateDividerExponent(float rateKHz, float clockPeriod);

// Block length for an imported channel; the companion count doubles once per
// halving of the length.
int FitBlockLength(int& companion, int& length, int16_t e1, int16_t e2);

// The integer part of x when x lies at most 1e-6 above it, else its ceiling.
double RoundUpWithTolerance(double x);

double IntPower(double x, int n);

void HalveAbove900(int& count, int& length);

// The first integer k from trunc(a x b) upwards with k / b = a (in float), or
// -1 when there is none: the search ends once k / b passes a.
int CountForQuotient(float a, float b);

// Position of the last occurrence of c in text, or -1.
int FindLastChar(const std::string& text, char c);

// Writes the code's text into the buffer (cut to fit). 0 without a buffer.
int WriteStatusText(int code, char* buffer, size_t size);
