// The command table and its override tables: on a fresh object for changes
// that cannot be undone, through the exports for the library's own table.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "velloc/CommandTables.h"
#include "velloc/Velloc.h"

namespace {

using velloc::CCommandTables;

// Fills the buffer with '#' first, so a text left unterminated would show; gives <absent> unless
// the call returns 1.
std::string Description(int id, int len = 256) {
  char text[256];
  std::memset(text, '#', sizeof text);
  return GetCommandDiscription(id, text, len) == 1 ? std::string(text) : std::string("<absent>");
}

std::string Abbreviation(int id) {
  char text[100];
  return GetCommandAbriviation(id, text, sizeof text) == 1 ? std::string(text) : std::string("<absent>");
}

TEST(CommandTable, DefaultRows) {
  // The library's table is shared by every test in the process, so a test that changes a row puts
  // it back.
  ASSERT_EQ(GetCommandsCount(), 51);
  struct SRow {
    int id;
    int status;
    const char* abbreviation;
    const char* description;
  };
  // Ids 9 and 152 have no row, so they give status -1 and no texts; row 0 has an empty
  // abbreviation.
  const SRow rows[] = {
      {0, 0, "", "All Other Commands"},
      {1, 1, "ACQ_ON_OFF", "Channel Aquisition"},
      {8, 1, "STIM_PARAMS", "Channel Stimulation Parameters"},
      {9, -1, "<absent>", "<absent>"},
      {152, -1, "<absent>", "<absent>"},
      {251, 1, "NORPIX_FRAME", "Norpix Frame Info"},
      {308, 1, "DETECTION_START", "Detection start"},
      {350, 1, "SENSOR_OFFSET", "Sensor Offset"},
      {415, 1, "NAV_CLEAR_RECOM", "Nav Clear Recommendation"},
  };
  for (const SRow& row : rows) {
    SCOPED_TRACE(row.id);
    EXPECT_EQ(GetCommandStatus(row.id), row.status);
    EXPECT_EQ(Abbreviation(row.id), row.abbreviation);
    EXPECT_EQ(Description(row.id), row.description);
  }
}

TEST(CommandTable, RowsByIndexInAscendingIdOrder) {
  // Indexes 0 to 50 give ids in ascending order, index 9 being id 100; any index outside that
  // range gives -1.
  EXPECT_EQ(GetCommandByIdx(0), 0);
  EXPECT_EQ(GetCommandByIdx(9), 100);
  EXPECT_EQ(GetCommandByIdx(50), 415);
  EXPECT_EQ(GetCommandByIdx(-1), -1);
  EXPECT_EQ(GetCommandByIdx(51), -1);
  for (int i = 1; i < GetCommandsCount(); ++i) EXPECT_LT(GetCommandByIdx(i - 1), GetCommandByIdx(i));
}

TEST(CommandTable, TextsAreCutToTheBufferAndAlwaysTerminated) {
  // A 10-byte buffer keeps nine characters and the terminator; a 1-byte buffer keeps only the
  // terminator.
  EXPECT_EQ(Description(8, 10), "Channel S");
  EXPECT_EQ(Description(8, 1), "");

  char text[8];
  std::memset(text, '#', sizeof text);
  // A zero or negative length, an absent id or a null buffer each give -1.
  EXPECT_EQ(GetCommandDiscription(8, text, 0), -1);
  EXPECT_EQ(GetCommandAbriviation(8, text, -5), -1);
  EXPECT_EQ(GetCommandDiscription(9, text, sizeof text), -1);
  EXPECT_EQ(text[0], '#') << "nothing is written for an unusable buffer or an absent row";
  EXPECT_EQ(GetCommandDiscription(8, nullptr, 10), -1);
}

TEST(CommandTable, SwitchingARowOffKeepsItsTexts) {
  EXPECT_EQ(SetCommandStatus(3, false), 1);
  EXPECT_EQ(GetCommandStatus(3), 0);
  EXPECT_EQ(Abbreviation(3), "LEVEL");
  EXPECT_EQ(Description(3), "Channel Level Line");
  EXPECT_EQ(GetCommandsCount(), 51);
  // Row 3 is switched back on so later tests see the default table.
  EXPECT_EQ(SetCommandStatus(3, true), 1);
  EXPECT_EQ(GetCommandStatus(3), 1);
}

TEST(CommandTable, OverrideTablesStartEmptyAndTakeEachSetting) {
  struct SOverride {
    int32_t (*enable)(int32_t, bool);
    int32_t (*isEnabled)(int32_t);
    int key;
  };
  // Keys no other test uses: the library's table lives for the process.
  const SOverride overrides[] = {
      {EnableCommand, IsCommandEnabled, 100},
      {EnableStatus, IsStatusEnabled, 561},
      {EnableStatusGenMessageCode, IsStatusGenMessageCodeEnabled, 24},
  };
  for (const SOverride& o : overrides) {
    SCOPED_TRACE(o.key);
    // A key starts at -1 in its override table and then reads back each setting.
    EXPECT_EQ(o.isEnabled(o.key), -1);
    EXPECT_EQ(o.enable(o.key, false), 1);
    EXPECT_EQ(o.isEnabled(o.key), 0);
    EXPECT_EQ(o.enable(o.key, true), 1);
    EXPECT_EQ(o.isEnabled(o.key), 1);
  }
  // The override tables are separate from each other and from the command table.
  EXPECT_EQ(IsStatusEnabled(100), -1);
  // Key 561, set as a status override, adds no command row.
  EXPECT_EQ(GetCommandStatus(561), -1);
  EXPECT_EQ(GetCommandsCount(), 51);
}

TEST(CommandTablesObject, SetterAddsARowWithEmptyTexts) {
  CCommandTables tables;
  // Setting a status for an id without a row adds one with empty texts and keeps the rows in
  // ascending id order. Id 500 goes last at index 51, and -7 then goes to index 0, moving id 100
  // from index 9 to 10.
  EXPECT_EQ(tables.SetStatus(CCommandTables::kCommandTable, 500, true), 1);
  EXPECT_EQ(tables.SelectTable(CCommandTables::kCommandTable)->size(), 52u);
  EXPECT_EQ(tables.CommandByIndex(51), 500);
  ASSERT_NE(tables.FindCommand(500), nullptr);
  EXPECT_EQ(tables.FindCommand(500)->description, "");
  EXPECT_EQ(tables.FindCommand(500)->abbreviation, "");
  EXPECT_EQ(tables.LookupStatus(CCommandTables::kCommandTable, 500), 1);

  // A new id below the others moves the later rows up one index.
  tables.SetStatus(CCommandTables::kCommandTable, -7, false);
  EXPECT_EQ(tables.CommandByIndex(0), -7);
  EXPECT_EQ(tables.CommandByIndex(10), 100);

  // Puts back the 51 default rows and drops the added ones.
  tables.FillDefaultCommands();
  EXPECT_EQ(tables.SelectTable(CCommandTables::kCommandTable)->size(), 51u);
  EXPECT_EQ(tables.FindCommand(500), nullptr);
}

TEST(CommandTablesObject, TablesOutsideTheFourAreAbsent) {
  CCommandTables tables;
  // Only table numbers 0 to 3 exist. For any other number SelectTable gives null, and LookupStatus
  // and SetStatus give -1.
  EXPECT_EQ(tables.SelectTable(-1), nullptr);
  EXPECT_EQ(tables.SelectTable(4), nullptr);
  EXPECT_EQ(tables.LookupStatus(4, 1), -1);
  EXPECT_EQ(tables.SetStatus(4, 1, true), -1);
  EXPECT_NE(tables.SelectTable(3), nullptr);
}

}  // namespace
