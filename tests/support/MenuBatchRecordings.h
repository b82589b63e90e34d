#pragma once

#include <string>
#include <vector>

// Three sources for a menu batch: two recordings (two continuous channels of
// sine waves at 10 kHz, 0.05 s, made by the recording tool) and a damaged
// file that opens as no recording.
struct SMenuBatchSources {
  std::string first;    // rec1.map
  std::string damaged;  // bad.map
  std::string second;   // rec2.map
  std::vector<std::string> All() const { return {first, damaged, second}; }
};

SMenuBatchSources MakeMenuBatchSources(const std::string& folder);

// Checks, with gtest expectations, what a menu batch of the three sources to
// text, matrix and MATLAB left in the target folder: each recording's text,
// text matrix and .mat (read by scipy and compared with the sine waves),
// and the lines of "convert.log".
// The two channels of a source's .mat as scipy reads them, compared with
// the sine waves: "CElec1 448 0\nCElec2 448 0\n" when every sample matches.
std::string CompareMatWithSines(const std::string& matPath);

void ExpectMenuBatchOutputs(const SMenuBatchSources& sources, const std::string& target);
