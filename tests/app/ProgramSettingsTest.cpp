#include <gtest/gtest.h>

#include "app/ProgramSettings.h"
#include "platform/Profile.h"
#include "recording/ExportOptions.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"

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

TEST(ProgramSettings, ReportLinesAndConvertLog) {
  EXPECT_EQ(StampReportLine("(a.map)Done", SLocalTime{2026, 1, 1, 4, 9, 5, 3, 0}), "(a.map)Done: 9:5:3");
  CTempDir dir;
  ASSERT_TRUE(AppendToConvertLog(dir.Path(), "one"));
  ASSERT_TRUE(AppendToConvertLog(dir.Path() + "/", "two"));
  EXPECT_EQ(ReadFileText(dir.File("convert.log")), "one\ntwo\n");
  EXPECT_FALSE(AppendToConvertLog(dir.File("missing"), "three"));
}
