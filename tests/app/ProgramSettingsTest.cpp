#include <gtest/gtest.h>

#include "app/ProgramSettings.h"
#include "app/StreamCommandSettings.h"
#include "platform/Profile.h"
#include "recording/ExportOptions.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"
#include "velloc/Velloc.h"

TEST(ProgramSettings, DefaultsThenRoundTrip) {
  CTempDir dir;
  std::string ini = dir.File("Sorvale.ini");
  int strobe = 0;
  g_bPadSegmentsWithoutZero = 0;
  LoadMainSettings(ini, strobe);
  EXPECT_EQ(strobe, 12000);
  EXPECT_EQ(g_nMinGapSize, 10000);
  EXPECT_EQ(g_bPadSegmentsWithoutZero, 1);

  // The default strobe port is written too.
  ASSERT_TRUE(SaveMainSettings(ini, strobe));
  EXPECT_EQ(GetPrivateProfileString("Settings", "Strobe Event", "", ini), "12000");

  g_nMinGapSize = 250;
  g_bVariablesInStruct = 1;
  ASSERT_TRUE(SaveMainSettings(ini, 22001));
  g_nMinGapSize = 0;
  g_bVariablesInStruct = 0;
  WritePrivateProfileString("Matlab options", "Padding Segments without zero", "0", ini);
  LoadMainSettings(ini, strobe);
  EXPECT_EQ(strobe, 22001);
  EXPECT_EQ(g_nMinGapSize, 250);
  EXPECT_EQ(g_bVariablesInStruct, 1);
  EXPECT_EQ(g_bPadSegmentsWithoutZero, 1);  // whatever the file holds
}

// The settings saved on close go out in one write and give the file the
// separate saves of the main settings and the command rows gave.
TEST(ProgramSettings, OneSaveWritesWhatTheSeparateSavesWrote) {
  CTempDir dir;
  const std::string existing =
      "[Settings]\r\nStrobe Event=5\r\nOther=kept\r\n\r\n[Convert To Text Options]\r\nCMD0=1,1\r\n[Tail]\r\nx=1\r\n";
  WriteFileText(dir.File("one.ini"), existing);
  WriteFileText(dir.File("two.ini"), existing);
  SetCommandStatus(GetCommandByIdx(1), true);
  g_nMinGapSize = 321;

  ASSERT_TRUE(SaveMainSettings(dir.File("two.ini"), 14000));
  ASSERT_TRUE(SaveStreamCommandSettings(dir.File("two.ini")));
  ASSERT_TRUE(SaveProgramSettings(dir.File("one.ini"), 14000));
  EXPECT_EQ(ReadFileText(dir.File("one.ini")), ReadFileText(dir.File("two.ini")));
  EXPECT_EQ(GetPrivateProfileString("Tail", "x", "", dir.File("one.ini")), "1");

  EXPECT_FALSE(SaveProgramSettings(dir.File("missing/Sorvale.ini"), 14000));
}

TEST(ProgramSettings, ReportLinesAndConvertLog) {
  EXPECT_EQ(StampReportLine("(a.map)Done", SLocalTime{2026, 1, 1, 4, 9, 5, 3, 0}), "(a.map)Done: 9:5:3");
  CTempDir dir;
  ASSERT_TRUE(AppendToConvertLog(dir.Path(), "one"));
  ASSERT_TRUE(AppendToConvertLog(dir.Path() + "/", "two"));
  EXPECT_EQ(ReadFileText(dir.File("convert.log")), "one\ntwo\n");
  EXPECT_FALSE(AppendToConvertLog(dir.File("missing"), "three"));
}
