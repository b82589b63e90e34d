/*
 * Checks two helpers that prepare text for message boxes. FitTextToBox breaks and cuts a text to
 * fit a box of rows and columns, and BoxCaption shortens a caption for a title while keeping the
 * full text apart. Each test walks a table of inputs and expected results.
 */
#include "platform/BoxText.h"

#include <gtest/gtest.h>

#include <string>

// With 10 rows of 20 columns, a text that needs more rows keeps nine and ends with a count of the
// rest. 100 one-row lines show nine and "91 more". Six 25-wide lines need twelve rows, so nine
// show and 3 are counted.
TEST(BoxText, ATextIsFittedToTheRowsOfItsBoxWithoutCuttingALine) {
  std::string hundred;
  for (int i = 0; i < 100; ++i) hundred += (i ? "\n" : "") + std::to_string(i);
  std::string nine;
  for (int i = 0; i < 9; ++i) nine += (i ? "\n" : "") + std::to_string(i);
  const std::string wide(25, 'w');  // two rows of 20
  const std::string row(20, 'w');
  const struct {
    const char* what;
    std::string text, fitted;
  } cases[] = {
      {"fits", "one\ntwo", "one\ntwo"},
      {"one line too many", hundred, nine + "\n... and 91 more lines"},
      {"wide lines take two rows", wide + "\n" + wide + "\n" + wide + "\n" + wide + "\n" + wide + "\n" + wide,
       row + "\nwwwww\n" + row + "\nwwwww\n" + row + "\nwwwww\n" + row + "\nwwwww\n" + row + "\n... and 3 more lines"},
      {"a long line is wrapped whole", std::string(70, 'x'),
       std::string(20, 'x') + "\n" + std::string(20, 'x') + "\n" + std::string(20, 'x') + "\n" + std::string(10, 'x')},
      {"the box wraps at blanks itself", "the rate must be at least 0.1 kHz", "the rate must be at least 0.1 kHz"},
      {"a path in a sentence", "(/data/sessions/2026/rec.map)The file is",
       "(/data/sessions/\n2026/rec.map)The file is"},
      {"one line longer than the box", std::string(300, 'x') + " y",
       std::string(20, 'x') + "\n" + std::string(20, 'x') + "\n" + std::string(20, 'x') + "\n" + std::string(20, 'x') +
           "\n" + std::string(20, 'x') + "\n" + std::string(20, 'x') + "\n" + std::string(20, 'x') + "\n" +
           std::string(20, 'x') + "\n" + std::string(20, 'x') + "\n... and 6 more lines"},
      {"one line of words longer than the box", std::string(250, ' ') + "z", std::string(180, ' ') + "..."},
      {"after a separator", "/data/sessions/left/probe-a/rec.map", "/data/sessions/left/\nprobe-a/rec.map"},
      {"a break early in the row is not taken", "a/bcdefghijklmnopqrstuvwxyz", "a/bcdefghijklmnopqrs\ntuvwxyz"},
      {"never inside a character", std::string(19, 'x') + "\xC3\xA9" + std::string(5, 'x'),
       std::string(19, 'x') + "\n\xC3\xA9" + std::string(5, 'x')},
  };
  // Only runs without blanks that are wider than a row get breaks. A break goes after a '/' that
  // ends the row ("/data/sessions/left/" is exactly 20), but not after one only two columns in;
  // otherwise it falls hard at 20, and before a multi-byte sequence rather than inside it.
  for (const auto& c : cases) EXPECT_EQ(FitTextToBox(c.text, 10, 20), c.fitted) << c.what;
}

// With a limit of 28, a file name longer than the limit keeps its end behind "...", 3 + 21 + 4 =
// 28 characters. A caption that fits stays the title, and its whole is empty.
TEST(BoxText, ALongCaptionLeavesItsNameInTheTitleAndShowsWhole) {
  const std::string path = "/data/sessions/2026-12-14/left-hemisphere/probe-a/rec0001-corrupted.map";
  const struct {
    std::string caption;
    std::string title, whole;
  } cases[] = {
      {"Split", "Split", ""},
      {path, "rec0001-corrupted.map", path},
      {"/data/" + std::string(40, 'n') + ".map", "..." + std::string(21, 'n') + ".map",
       "/data/" + std::string(40, 'n') + ".map"},
      {"Creating txt file from " + path, "rec0001-corrupted.map", "Creating txt file from " + path},
  };
  for (const auto& c : cases) {
    const SBoxCaption caption = BoxCaption(c.caption, 28);
    EXPECT_EQ(caption.title, c.title) << c.caption;
    EXPECT_EQ(caption.whole, c.whole) << c.caption;
  }
}
