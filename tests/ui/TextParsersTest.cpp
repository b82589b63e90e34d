/*
 * Tests the text parsers: strict decimal integers, reals with an integer part, lists of numbers
 * and ranges with their error texts, and four-byte dotted quads.
 */
#include <gtest/gtest.h>

#include "ui/TextParsers.h"

namespace {

TEST(ParseInt, AcceptsOnlyPlainDecimalIntegersInRange) {
  struct SCase {
    const char* text;
    bool ok;
    int value;
  };
  // Only digits after an optional minus, within 32-bit int, pass; a plus, spaces, trailing letters
  // or overflow fail.
  const SCase cases[] = {
      {"12", true, 12},
      {"-0", true, 0},
      {"-2147483648", true, INT32_MIN},
      {"2147483647", true, INT32_MAX},
      {"12a", false, 0},
      {" 12", false, 0},
      {"+12", false, 0},
      {"", false, 0},
      {"-", false, 0},
      {"2147483648", false, 0},
      {"99999999999", false, 0},
  };
  for (const SCase& c : cases) {
    int value = 0;
    EXPECT_EQ(ParseInt(c.text, &value), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
  int value = 7;
  // ParseIntString reads a lone minus as 0 where ParseInt fails it, and it still fails on empty
  // text.
  EXPECT_TRUE(ParseIntString("-", &value));
  EXPECT_EQ(value, 0);
  EXPECT_FALSE(ParseIntString("", &value));
}

TEST(ParseReal, IntegerPartDotAndFraction) {
  struct SCase {
    const char* text;
    bool ok;
    double value;
  };
  // A digit must come before the dot. A trailing dot is allowed, but a second dot or a sign after
  // the dot is not.
  const SCase cases[] = {
      {"3.5", true, 3.5},
      {"-2.75", true, -2.75},
      {"-0.5", true, -0.5},
      {"1.", true, 1.0},
      {"1.05", true, 1.05},
      {"7", true, 7.0},
      {".5", false, 0},
      {"1.2.3", false, 0},
      {"1.-5", false, 0},
      {"x", false, 0},
      {"0.99999999999", true, 0.99999999999},
  };
  for (const SCase& c : cases) {
    double value = 0;
    EXPECT_EQ(ParseReal(c.text, &value), c.ok) << c.text;
    if (c.ok) {
      EXPECT_NEAR(value, c.value, 1e-12) << c.text;
    }
  }
}

TEST(ParseIntList, NumbersRangesAndTheirErrors) {
  std::vector<int> list;
  std::string error;
  EXPECT_TRUE(ParseIntList("1,3-5", list, error));
  EXPECT_EQ(list, (std::vector<int>{1, 3, 4, 5}));
  // A descending range is listed in ascending order.
  EXPECT_TRUE(ParseIntList("5-2", list, error));
  EXPECT_EQ(list, (std::vector<int>{2, 3, 4, 5}));
  // Commas, semicolons and colons all separate numbers.
  EXPECT_TRUE(ParseIntList("7;2:9", list, error));
  EXPECT_EQ(list, (std::vector<int>{7, 2, 9}));
  EXPECT_TRUE(ParseIntList("", list, error));
  EXPECT_TRUE(list.empty());

  struct SCase {
    const char* text;
    const char* error;
  };
  // "1, 2" fails with the same text as a list that opens with a comma, and a range of two billion
  // numbers is refused.
  const SCase failures[] = {
      {"1, 2", "Format illegal: delimiter at start of list"},
      {",1", "Format illegal: delimiter at start of list"},
      {"1,", "Format illegal: delimiter at end of list"},
      {"3-", "Format illegal: [3-] missing range end"},
      {"-3", "Format illegal: [-3] missing range start"},
      {"a", "Format illegal: [a] is not integer."},
      {"1-b", "Format illegal: [b] is not integer"},
      {"1-2000000000", "Format illegal: [1-2000000000] range too long"},
  };
  for (const SCase& c : failures) {
    EXPECT_FALSE(ParseIntList(c.text, list, error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
  // Numbers read before the error stay.
  EXPECT_FALSE(ParseIntList("4,x", list, error));
  EXPECT_EQ(list, (std::vector<int>{4}));
}

TEST(DottedQuad, FormatsAndParsesFourBytes) {
  EXPECT_EQ(FormatDottedQuad({10, 0, 0, 255}), "10.0.0.255");
  std::array<uint8_t, 4> quad{};
  EXPECT_TRUE(ParseDottedQuad("192.168.0.1", quad));
  EXPECT_EQ(quad, (std::array<uint8_t, 4>{192, 168, 0, 1}));
  // The text needs exactly four parts, each 0 to 255; an empty part or a minus fails.
  for (const char* bad : {"1.2.3", "1.2.3.256", "1.2.3.4.5", "1..2.3", "1.2.3.-1"}) {
    EXPECT_FALSE(ParseDottedQuad(bad, quad)) << bad;
  }
}

}  // namespace
