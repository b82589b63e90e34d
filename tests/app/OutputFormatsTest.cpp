#include <gtest/gtest.h>

#include "app/CommandLine.h"
#include "app/OutputFormats.h"
#include "dialogs/BatchOptions.h"

// The batch line's names and indexes, and the converter job's format bits,
// as the command line and the converter dialog number them.
TEST(OutputFormats, BatchNamesAndConverterBitsEachNameOneRow) {
  const struct {
    const char* name;
    int batchIndex;
  } batch[] = {{"Text", 0},      {"BinMatrix", 1}, {"TxtMatrix", 2}, {"Matlab", 3},
               {"TxtMatlab", 4}, {"Plexon", 5},    {"CED", 6}};
  for (const auto& entry : batch) {
    const SOutputFormat* byIndex = FindOutputFormatByBatchIndex(entry.batchIndex);
    ASSERT_NE(byIndex, nullptr) << entry.name;
    EXPECT_STREQ(byIndex->name, entry.name);
    EXPECT_EQ(FindOutputFormatByName(entry.name), byIndex);
  }
  EXPECT_EQ(FindOutputFormatByBatchIndex(7), nullptr);
  EXPECT_EQ(FindOutputFormatByName("Wave"), nullptr);  // not a batch-line format
  EXPECT_EQ(FindOutputFormatByName("matlab"), FindOutputFormatByBatchIndex(eBatchMatlab));

  const char* const bits[] = {"Wave", "CED", "Plexon", "Text", "BinMatrix", "Matlab"};
  for (int bit = 0; bit < 6; ++bit) {
    const SOutputFormat* format = FindOutputFormatByConverterBit(bit);
    ASSERT_NE(format, nullptr) << bit;
    EXPECT_STREQ(format->name, bits[bit]);
    EXPECT_NE(format->start, nullptr) << bit;
  }
  EXPECT_EQ(FindOutputFormatByConverterBit(6), nullptr);

  // The menu batch's outputs, in the order it makes them.
  const char* const menuBatch[] = {"Text", "TxtMatrix", "Matlab"};
  for (int type = 0; type < 3; ++type) {
    const SOutputFormat* format = FindOutputFormatByOutputNameType(type);
    ASSERT_NE(format, nullptr) << type;
    EXPECT_STREQ(format->name, menuBatch[type]);
    EXPECT_EQ(format->batchCommand, 40000u + static_cast<uint32_t>(type));
    EXPECT_NE(format->itemFlag, nullptr) << type;
  }
  EXPECT_EQ(FindOutputFormatByOutputNameType(3), nullptr);

  // The writer engine's output slots.
  const char* const slots[] = {"Map", "Plexon", "CED"};
  for (int slot = 0; slot < 3; ++slot) {
    const SOutputFormat* format = FindOutputFormatByEngineSlot(slot);
    ASSERT_NE(format, nullptr) << slot;
    EXPECT_STREQ(format->name, slots[slot]);
  }
  EXPECT_EQ(FindOutputFormatByEngineSlot(3), nullptr);

  for (const SOutputFormat& format : OutputFormats()) {
    int sameIndex = 0, sameBit = 0;
    for (const SOutputFormat& other : OutputFormats()) {
      sameIndex += format.batchIndex >= 0 && other.batchIndex == format.batchIndex;
      sameBit += format.converterBit >= 0 && other.converterBit == format.converterBit;
    }
    EXPECT_LE(sameIndex, 1) << format.name;
    EXPECT_LE(sameBit, 1) << format.name;
  }
}
