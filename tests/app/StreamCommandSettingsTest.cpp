/*
 * Loads and saves the status of each text-conversion command in the "Convert To Text Options"
 * profile section, under a "CMD Count" key and rows CMDn that hold an id and a status.
 */
#include <gtest/gtest.h>

#include "app/StreamCommandSettings.h"
#include "platform/Profile.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"
#include "velloc/Velloc.h"

TEST(StreamCommandSettings, LoadSetsStatusesAndSaveWritesEveryRow) {
  CTempDir dir;
  std::string ini = dir.File("Sorvale.ini");
  int first = GetCommandByIdx(0), second = GetCommandByIdx(1);
  ASSERT_NE(first, -1);
  ASSERT_NE(second, -1);

  // Row 1 holds no comma: the status of the row before goes with its id.
  WriteFileText(ini, "[Convert To Text Options]\nCMD Count=2\nCMD0=" + std::to_string(first) + ",0\nCMD1=" +
                         std::to_string(second) + "\n");
  // This status is set to 1 first, so the check below shows that the load overwrote it with row
  // 0's status.
  SetCommandStatus(second, true);
  LoadStreamCommandSettings(ini);
  EXPECT_EQ(GetCommandStatus(first), 0);
  EXPECT_EQ(GetCommandStatus(second), 0);

  ASSERT_TRUE(SaveStreamCommandSettings(dir.File("out.ini")));
  int count = GetCommandsCount();
  EXPECT_EQ(GetPrivateProfileInt("Convert To Text Options", "CMD Count", -1, dir.File("out.ini")), count);
  EXPECT_EQ(GetPrivateProfileString("Convert To Text Options", "CMD0", "", dir.File("out.ini")),
            std::to_string(first) + ",0");
  // There is one CMDn key for each command, plus the CMD Count key.
  EXPECT_EQ(GetPrivateProfileKeys("Convert To Text Options", dir.File("out.ini")).size(),
            static_cast<size_t>(count) + 1);
}

TEST(StreamCommandSettings, MissingCountChangesNothing) {
  CTempDir dir;
  int id = GetCommandByIdx(2);
  // The missing file has no CMD Count, so the status set here stays 1.
  SetCommandStatus(id, true);
  LoadStreamCommandSettings(dir.File("none.ini"));
  EXPECT_EQ(GetCommandStatus(id), 1);
}
