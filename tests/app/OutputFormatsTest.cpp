#include <gtest/gtest.h>

#include <vector>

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

  // Each number of a lookup names the format at its place in names; the next number names none.
  auto expectNumbering = [](const SOutputFormat* (*find)(int), std::vector<const char*> names) {
    for (int number = 0; number < static_cast<int>(names.size()); ++number) {
      const SOutputFormat* format = find(number);
      ASSERT_NE(format, nullptr) << names[number];
      EXPECT_STREQ(format->name, names[number]);
    }
    EXPECT_EQ(find(static_cast<int>(names.size())), nullptr);
  };
  expectNumbering(FindOutputFormatByConverterBit, {"Wave", "CED", "Plexon", "Text", "BinMatrix", "Matlab"});
  // The menu batch's outputs, in the order it makes them.
  expectNumbering(FindOutputFormatByOutputNameType, {"Text", "TxtMatrix", "Matlab"});
  expectNumbering(FindOutputFormatByEngineSlot, {"Map", "Plexon", "CED"});
  for (int bit = 0; bit < 6; ++bit)
    EXPECT_TRUE(FindOutputFormatByConverterBit(bit)->Offers(EOutputStart::eConverter)) << bit;
  for (int type = 0; type < 3; ++type) {
    const SOutputFormat* format = FindOutputFormatByOutputNameType(type);
    EXPECT_EQ(format->batchCommand, 40000u + static_cast<uint32_t>(type));
    EXPECT_NE(format->itemFlag, nullptr) << type;
  }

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

// Code names a format by its row id: each id names its own row, and the
// extensions are the ones of the files users get.
TEST(OutputFormats, RowIdsNameTheirRowsAndExtensions) {
  const struct {
    EOutputFormat id;
    const char* name;
    const char* extension;
  } rows[] = {{EOutputFormat::eText, "Text", ".txt"},         {EOutputFormat::eBinMatrix, "BinMatrix", ".mtc"},
              {EOutputFormat::eTxtMatrix, "TxtMatrix", ".txt"}, {EOutputFormat::eMatlab, "Matlab", ".mat"},
              {EOutputFormat::eTxtMatlab, "TxtMatlab", ".txt"}, {EOutputFormat::eMap, "Map", ".map"},
              {EOutputFormat::ePlexon, "Plexon", ".plx"},       {EOutputFormat::eCED, "CED", ".smr"},
              {EOutputFormat::eWave, "Wave", ".wav"}};
  ASSERT_EQ(OutputFormats().size(), std::size(rows));
  for (const auto& row : rows) {
    const SOutputFormat& format = OutputFormat(row.id);
    EXPECT_EQ(format.id, row.id) << row.name;
    EXPECT_STREQ(format.name, row.name);
    EXPECT_STREQ(format.extension, row.extension);
  }
  // The menu batch starts exactly the outputs its items can ask for.
  for (const SOutputFormat& format : OutputFormats())
    EXPECT_EQ(format.Offers(EOutputStart::eMenuBatch), format.itemFlag != nullptr) << format.name;
}

TEST(OutputFormats, FormatSetHoldsWhatWasAdded) {
  COutputFormatSet set{EOutputFormat::ePlexon};
  EXPECT_FALSE(set.Empty());
  set.Add(EOutputFormat::eMap);
  for (const SOutputFormat& format : OutputFormats())
    EXPECT_EQ(set.Has(format.id), format.id == EOutputFormat::ePlexon || format.id == EOutputFormat::eMap)
        << format.name;
  EXPECT_TRUE(COutputFormatSet{}.Empty());
}

// The document's commands that convert (menu and menu batch), as the menus send them.
TEST(OutputFormats, DocumentCommandsNameTheirFormats) {
  const struct {
    uint32_t command;
    const char* name;
  } commands[] = {{57604, "Text"},   {32776, "BinMatrix"}, {32782, "Matlab"},    {32817, "Plexon"}, {32818, "CED"},
                  {32827, "Wave"},   {40000, "Text"},      {40001, "TxtMatrix"}, {40002, "Matlab"}};
  for (const auto& entry : commands) {
    const SOutputFormat* format = FindOutputFormatByCommand(entry.command);
    ASSERT_NE(format, nullptr) << entry.command;
    EXPECT_STREQ(format->name, entry.name);
  }
  // Splitting, the matrix-to-text commands and sound are no row's command; 0 is no command.
  for (const uint32_t other : {32821u, 32777u, 32780u, 32808u, 0u})
    EXPECT_EQ(FindOutputFormatByCommand(other), nullptr) << other;
  for (const SOutputFormat& format : OutputFormats()) {
    EXPECT_EQ(format.command != 0, format.Offers(EOutputStart::eMenu)) << format.name;
    EXPECT_EQ(format.command != 0, format.Offers(EOutputStart::eConverter)) << format.name;
    EXPECT_EQ(format.batchCommand != 0, format.Offers(EOutputStart::eMenuBatch)) << format.name;
  }
}

// The document's commands by the rule that enables them (A to F of the
// menus' update rules): each output's command takes its group from its row.
TEST(OutputFormats, DocumentCommandsFallInTheirUpdateGroups) {
  const struct {
    std::vector<uint32_t> commands;
    ECommandGroup group;
  } rules[] = {
      {{57604, 32777, 32808, 32827}, ECommandGroup::eTextLike},                            // A
      {{32817, 32818, 32821, 32813, 32816, 32819, 32820}, ECommandGroup::eEngineLike},     // B
      {{32776, 32780}, ECommandGroup::eMatrixStart},                                       // C
      {{32782}, ECommandGroup::eMatlabStart},                                              // D
      {{32772, 32783}, ECommandGroup::eOptions},                                           // E
      {{32771, 32796}, ECommandGroup::eInformation},                                       // F
      {{40000, 40001, 40002, 57601, 32798, 0}, ECommandGroup::eNone},  // sent by drivers, or not the document's
  };
  for (const auto& rule : rules)
    for (const uint32_t command : rule.commands) EXPECT_EQ(CommandGroup(command), rule.group) << command;
  // A row with a menu command is in a group, or its command would not be kept from clashing.
  for (const SOutputFormat& format : OutputFormats())
    EXPECT_EQ(format.command != 0, format.group != ECommandGroup::eNone) << format.name;
  for (const SOutputCommand& command : OutputCommands()) EXPECT_NE(command.group, ECommandGroup::eNone);
}
