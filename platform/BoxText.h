#pragma once

#include <cstddef>
#include <string>

// A message fitted to a box of at most maxRows rows of about rowChars
// characters, of which nothing is cut: the box wraps its lines at blanks
// itself, and a word longer than a row (a path, mostly) is broken into rows
// here, after a '/' in the row's second half where there is one, else at
// the row's end, never inside a UTF-8 character. Rows past the box give way
// to a last row telling how many more there are (a single line longer than
// the box shows its beginning). A text that fits is returned as it is.
std::string FitTextToBox(const std::string& text, size_t maxRows, size_t rowChars);

// The caption of a box: its title, and the whole caption for the text when
// the title could not hold it (a path: the title is the file's name).
struct SBoxCaption {
  std::string title;
  std::string whole;  // empty when the title is the whole caption
};
SBoxCaption BoxCaption(const std::string& caption, size_t titleChars);
