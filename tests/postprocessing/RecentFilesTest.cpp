/*
 * Tests CRecentFiles, a most-recent-first list of workspace paths with a fixed capacity. Adding to
 * the front matches an existing path regardless of letter case and drops the oldest entry once the
 * list is full. The list is read from and written to a settings section as a count plus numbered
 * slots. A count the reader refuses leaves the list untouched and records an error naming the
 * file.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Profile.h"
#include "postprocessing/RecentFiles.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"

namespace {

const char kSection[] = "Post Processing Recent Workspaces";

// Collects only indexes 0 to GetCount()-1, so the comparisons ignore slots past the list in use.
std::vector<std::string> InUse(const CRecentFiles& list) {
  std::vector<std::string> paths;
  for (int i = 0; i < list.GetCount(); ++i) paths.push_back(list.GetAt(i));
  return paths;
}

TEST(RecentFiles, MostRecentFirstWithinTheCapacity) {
  CRecentFiles list(10);
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_EQ(list.GetFirst(), "");
  // An empty path is refused: it returns 0 and adds nothing.
  EXPECT_EQ(list.AddToFront(""), 0);
  for (const char* p : {"/w/a.ini", "/w/b.ini", "/w/c.ini"}) EXPECT_EQ(list.AddToFront(p), 1);
  EXPECT_EQ(InUse(list), (std::vector<std::string>{"/w/c.ini", "/w/b.ini", "/w/a.ini"}));
  // A path met again in other letter case moves to the front with its new text.
  list.AddToFront("/W/A.ini");
  EXPECT_EQ(InUse(list), (std::vector<std::string>{"/W/A.ini", "/w/c.ini", "/w/b.ini"}));

  CRecentFiles full(10);
  for (int i = 1; i <= 10; ++i) full.AddToFront("/p" + std::to_string(i));
  // With ten slots already filled, the eleventh path pushes out the oldest, /p1, which leaves /p2
  // in slot 9.
  full.AddToFront("/new");
  EXPECT_EQ(full.GetCount(), 10);
  EXPECT_EQ(full.GetAt(0), "/new");
  EXPECT_EQ(full.GetAt(9), "/p2");
  EXPECT_EQ(full.Find("/p1"), -1);

  // After /new and /p10 comes /p9; removing it returns 1 and the later entries move up one place.
  EXPECT_EQ(full.Remove("/p9"), 1);  // the third
  EXPECT_EQ(full.GetCount(), 9);
  EXPECT_EQ(InUse(full), (std::vector<std::string>{"/new", "/p10", "/p8", "/p7", "/p6", "/p5", "/p4", "/p3", "/p2"}));
  EXPECT_EQ(full.Remove("/absent"), 0);
}

TEST(RecentFiles, ReadAndWriteTheProgramSettings) {
  CTempDir dir;
  const std::string ini = dir.File("Sorvale.ini");
  // A hand-edited list with a gap: the list in use stops there, the write keeps every slot.
  WriteFileText(ini, std::string("[") + kSection + "]\r\nRecent Files Count=4\r\nRecent File1=/a.ini\r\n"
                                                     "Recent File3=/c.ini\r\nRecent File4=/d.ini\r\n");
  CRecentFiles list;
  ASSERT_EQ(list.Read(ini, kSection), 1);
  EXPECT_EQ(list.GetCapacity(), 4);
  EXPECT_EQ(list.GetCount(), 1);
  // Reading stops at empty File2, so index 2 gives "", yet the write below still keeps File3 and
  // File4.
  EXPECT_EQ(list.GetAt(2), "");
  const std::string copy = dir.File("copy.ini");
  ASSERT_EQ(list.Write(copy, kSection), 1);
  EXPECT_EQ(GetPrivateProfileString(kSection, "Recent File2", "x", copy), "");
  EXPECT_EQ(GetPrivateProfileString(kSection, "Recent File4", "", copy), "/d.ini");
  EXPECT_EQ(GetPrivateProfileString(kSection, "Recent Files Count", "", copy), "4");

  // No count: ten slots.
  CRecentFiles fresh(3);
  // A missing file still reads as success, with the capacity set to ten instead of the
  // constructor's 3.
  ASSERT_EQ(fresh.Read(dir.File("none.ini"), kSection), 1);
  EXPECT_EQ(fresh.GetCapacity(), 10);

  // Count 0: nothing can be added.
  WritePrivateProfileString(kSection, "Recent Files Count", "0", ini);
  ASSERT_EQ(list.Read(ini, kSection), 1);
  // A count of 0 gives no slots, so AddToFront returns 0.
  EXPECT_EQ(list.AddToFront("/x.ini"), 0);
  EXPECT_EQ(list.GetFirst(), "");

  // Counts that are refused leave the list as it was and are named with the file.
  for (const char* bad : {"-1", "many", "2000000000", "2147483647", "nan", "0x1", "4 files", ""}) {
    SCOPED_TRACE(bad);
    CRecentFiles kept(2);
    kept.AddToFront("/k.ini");
    WritePrivateProfileString(kSection, "Recent Files Count", bad, ini);
    // Read returns 0 for each refused count.
    EXPECT_EQ(kept.Read(ini, kSection), 0);
    EXPECT_EQ(kept.GetCapacity(), 2);
    EXPECT_EQ(kept.GetFirst(), "/k.ini");
    EXPECT_EQ(kept.GetReadError(), "The settings file " + ini + " is damaged: the value \"" + bad +
                                       "\" of \"Recent Files Count\" in section [" + kSection +
                                       "] is no count of recent workspaces (0 to 1000).");
  }
}

}  // namespace
