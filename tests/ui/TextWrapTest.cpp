/*
 * Checks WrapTextToWidth against a table of cases. It uses a measure that counts one unit per
 * character and passes two blanks as the prefix of every row after the first. The expected rows
 * show that this prefix counts toward the width. A row breaks after its last blank, slash or
 * parenthesis unless that point lies early in the row, else where the row is full.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/TextWrap.h"

namespace {

// One pixel a character (UTF-8 continuation bytes take none).
class CCharacterMeasure : public ITextMeasure {
 public:
  int TextWidth(const std::string& text) const override {
    int width = 0;
    // A byte counts unless its top two bits are 10, so each two-byte character in the "never
    // inside a character" case measures 1.
    for (unsigned char c : text) width += (c & 0xC0) != 0x80;
    return width;
  }
};

struct SWrapCase {
  const char* name;
  std::string text;
  int width;
  std::vector<std::string> rows;
};

}  // namespace

TEST(TextWrap, RowsBreakAfterABlankSlashOrParenthesisElseWhereTheRowIsFull) {
  const SWrapCase cases[] = {
      {"fits", "(/out/a.txt)Usual text", 22, {"(/out/a.txt)Usual text"}},
      {"empty", "", 5, {""}},
      {"after the last slash",
       "(/data/session/probe/rec.map)Text",
       15,
       {"(/data/session/", "  probe/", "  rec.map)Text"}},
      {"after the parenthesis",
       "(/data/session/probe/rec.map)Text",
       16,
       {"(/data/session/", "  probe/rec.map)", "  Text"}},
      {"after the last blank", "Text data file incomplete", 12, {"Text data ", "  file ", "  incomplete"}},
      {"a break early in the row is passed over", "a/bcdefghijklmnop", 9, {"a/bcdefgh", "  ijklmno", "  p"}},
      {"never inside a character",
       "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9",
       3,
       {"\xc3\xa9\xc3\xa9\xc3\xa9", "  \xc3\xa9", "  \xc3\xa9"}},
      {"a row narrower than one character still moves on", "abc", 0, {"a", "  b", "  c"}},
  };
  const CCharacterMeasure measure;
  for (const SWrapCase& c : cases) EXPECT_EQ(WrapTextToWidth(c.text, c.width, measure, "  "), c.rows) << c.name;
}
