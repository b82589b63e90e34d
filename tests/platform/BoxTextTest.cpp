#include "platform/BoxText.h"

#include <gtest/gtest.h>

#include <string>

TEST(BoxText, ATextIsCutToTheRowsOfItsBox) {
  std::string hundred;
  for (int i = 0; i < 100; ++i) hundred += (i ? "\n" : "") + std::to_string(i);
  std::string nine;
  for (int i = 0; i < 9; ++i) nine += (i ? "\n" : "") + std::to_string(i);
  const std::string wide(25, 'w');      // two rows of 20
  const std::string tooWide(100, 'x');  // cut after three rows
  const struct {
    const char* what;
    std::string text, fitted;
  } cases[] = {
      {"fits", "one\ntwo", "one\ntwo"},
      {"one line too many", hundred, nine + "\n... and 91 more lines"},
      {"wide lines take two rows", wide + "\n" + wide + "\n" + wide + "\n" + wide + "\n" + wide + "\n" + wide,
       wide + "\n" + wide + "\n" + wide + "\n" + wide + "\n... and 2 more lines"},
      {"a line past three rows", tooWide, std::string(60, 'x') + "..."},
      {"never inside a character", std::string(59, 'x') + "\xC3\xA9" + std::string(40, 'x'),
       std::string(59, 'x') + "..."},
  };
  for (const auto& c : cases) EXPECT_EQ(FitTextToBox(c.text, 10, 20), c.fitted) << c.what;
}
