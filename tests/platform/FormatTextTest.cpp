/*
 * Checks that FormatText gives printf-style text at any length, including lengths on either side
 * of 256, 512 and 1024 bytes.
 */
#include "platform/FormatText.h"

#include <gtest/gtest.h>

#include <string>

TEST(FormatText, KeepsTextOfEveryLength) {
  for (size_t length : {0u, 1u, 255u, 256u, 511u, 512u, 1023u, 1024u, 5000u}) {
    const std::string name(length, 'n');
    const std::string text = FormatText("<%s>%d", name.c_str(), 42);
    EXPECT_EQ(text, "<" + name + ">42") << length;
  }
}

TEST(FormatText, FormatsNumbersAndWidths) {
  // %5d pads -7 to five characters, and %-4s pads "ab" on the right to four.
  EXPECT_EQ(FormatText("%.3fsec %5d|%-4s|", 1.5, -7, "ab"), "1.500sec    -7|ab  |");
  EXPECT_EQ(FormatText("%s", ""), "");
}
