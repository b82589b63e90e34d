#pragma once

#include <cstddef>
#include <string>

// A message cut to fit a box of at most maxRows rows of about rowChars
// characters: a line takes a row per rowChars characters it holds and is cut
// (with "...") past three rows; lines past the rows give way to a last line
// telling how many more there are. A text that fits is returned as it is.
std::string FitTextToBox(const std::string& text, size_t maxRows, size_t rowChars);
