/*
 * Tests pin lists, which are comma-separated numbers and ascending ranges: first validating them,
 * then expanding them into pin vectors. It also tests the 1000-pin limit, whose prompt is caught
 * by a scripted shell, and the batch options that store pins, per-file items and the target
 * folder.
 */
#include <gtest/gtest.h>

#include "dialogs/BatchOptions.h"
#include "platform/ShellServices.h"

// Empty text and empty fields are valid. A range whose ends are equal or descending, an open-ended
// range, any separator other than a comma, and letters are all refused.
TEST(PinList, Validation) {
  const std::pair<const char*, int> cases[] = {
      {"", 1},      {",", 1},      {"0,3,5-12", 1}, {"1,,2", 1},  {"10-12,3-5", 1}, {"1-5-9", 1},
      {"5-5", 0},   {"7-3", 0},    {"-4", 0},       {"4-", 0},    {"1 2", 0},        {"1;2", 0},
      {"a", 0},     {"0-999", 1},  {"1-5-3", 1},    {"9-10", 1},
  };
  for (const auto& [text, valid] : cases) EXPECT_EQ(ValidatePinList(text), valid) << '"' << text << '"';
}

// ParsePinList gives the index of the last pin, so one pin gives 0 and none gives -1. Pins keep
// text order and duplicates, so "3,1-4" yields 3 twice. "7-3" expands to nothing even though
// validation refuses it.
TEST(PinList, Expansion) {
  struct Case {
    const char* text;
    std::vector<int> pins;
  };
  const Case cases[] = {
      {"0,3,5-12", {0, 3, 5, 6, 7, 8, 9, 10, 11, 12}},
      {"3,1-4", {3, 1, 2, 3, 4}},
      {"1,,2", {1, 2}},
      {"5-5", {5}},
      {"7-3", {}},
      {"10-12,3-5", {10, 11, 12, 3, 4, 5}},
  };
  for (const Case& c : cases) {
    std::vector<int> pins;
    EXPECT_EQ(ParsePinList(pins, c.text), static_cast<int>(c.pins.size()) - 1) << c.text;
    EXPECT_EQ(pins, c.pins) << c.text;
  }
}

TEST(PinList, LimitOfOneThousandPins) {
  CScriptedShell shell;
  // Routes prompts to the scripted shell so that the limit message is recorded instead of shown.
  CScopedShell use(shell);
  std::vector<int> pins;
  // "0-999" is exactly 1000 pins and is accepted, while "0-1000" is 1001 pins and is refused with
  // one prompt.
  EXPECT_EQ(ParsePinList(pins, "0-999"), 999);
  EXPECT_TRUE(shell.prompts.empty());
  EXPECT_EQ(ParsePinList(pins, "0-1000"), -1);
  ASSERT_EQ(shell.prompts.size(), 1u);
  EXPECT_EQ(shell.prompts[0].text, "Number of pins exceeds max (1000)");
  EXPECT_EQ(ParsePinList(pins, "0-2147483647"), -1);  // a huge range stops at the limit
}

TEST(BatchOptions, PinSetters) {
  CScriptedShell shell;
  CScopedShell use(shell);
  SBatchOptions options;
  EXPECT_TRUE(options.SetAnalogPins(""));
  EXPECT_EQ(options.analogPinCount, 0);
  // A setter that fails leaves the count at 0 and the vector empty.
  EXPECT_FALSE(options.SetAnalogPins(","));  // valid text, but no pin
  EXPECT_TRUE(options.SetDigitalPins("2-4"));
  EXPECT_EQ(options.digitalPinCount, 3);
  EXPECT_EQ(options.digitalPins, (std::vector<int>{2, 3, 4}));
  EXPECT_FALSE(options.SetDigitalPins("0-1000"));
  EXPECT_EQ(options.digitalPinCount, 0);
  EXPECT_TRUE(options.digitalPins.empty());
}

TEST(BatchOptions, ItemsAndClear) {
  SBatchOptions options;
  options.AllocateItems(2);
  options.SetItem(0, "/d/a.map", "Yes", "No", "yes");
  options.SetItem(1, "/d/b.map", "No", "Yes", "Yes");
  // SetItem only writes the slots made by AllocateItems.
  options.SetItem(5, "/d/c.map", "Yes", "Yes", "Yes");  // out of range: ignored
  EXPECT_EQ(options.itemCount, 2);
  EXPECT_EQ(options.items[0].Text, 1);
  EXPECT_EQ(options.items[0].Matlab, 0);  // "Yes" is compared with its case
  EXPECT_EQ(options.items[1].Matrix, 1);
  options.targetFolder = "/out";
  // Clear empties the items and the target folder as well as the count.
  options.Clear();
  EXPECT_EQ(options.itemCount, 0);
  EXPECT_TRUE(options.items.empty());
  EXPECT_TRUE(options.targetFolder.empty());
}
