/*
 * Tests for the debug log objects and for the memory bookkeeping that reports through the
 * program-wide log. A mirror keeps each line handed to it, so the tests check exact line layout
 * without reading log files. LogFileTest enables the shared log in a temporary folder and installs
 * the mirror in SetUp; TearDown removes the mirror before disabling and closing that log. The
 * tests cover naming, category limits, registration of live objects, moving a large log aside on
 * open, and reports of unknown or still-live allocations.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "common/DebugInfo.h"
#include "common/LogFileSession.h"
#include "common/MemoryManager.h"
#include "platform/Clock.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"

namespace {

// Keeps every line passed to OnLogLine in arrival order, so the tests can check lines by their
// position.
class CCollectingMirror : public CLogMirror {
 public:
  void OnLogLine(const char* line) override { lines.emplace_back(line); }
  std::vector<std::string> lines;
};

// Enables the program-wide log in a temporary folder and mirrors its lines.
class LogFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnableLogFile(dir.Path().c_str());
    SetLogMirror(&mirror);
  }
  // The mirror is cleared before the fixture and its mirror member are destroyed.
  void TearDown() override {
    ClearLogMirror();
    GetLogFile().SetEnabled(0);
    GetLogFile().Close();
  }
  CTempDir dir;
  CCollectingMirror mirror;
};

}  // namespace

TEST(DebugInfo, NamesAndCategories) {
  CDebugInfo log;
  log.SetLogName("CAdapter", "Adapter");
  EXPECT_EQ(log.GetFileName(), "CAdapter_Adapter.txt");

  // Category 8 is out of range: the name is not stored and reading it back gives an empty string;
  // a 200-character name is cut to 120 characters.
  log.SetCategoryName(8, "ignored");
  EXPECT_EQ(log.GetCategoryName(8), "");
  EXPECT_FALSE(log.IsCategoryEnabled(-1));
  log.SetCategoryName(0, std::string(200, 'x'));
  EXPECT_EQ(log.GetCategoryName(0).size(), 120u);
}

TEST(DebugInfo, LiveObjectsAreRegistered) {
  int before = CDebugInfo::GetDebugInfoCount();
  {
    CDebugInfo a;
    EXPECT_EQ(CDebugInfo::GetDebugInfoCount(), before + 1);
    // A new object is appended at the index equal to the count before it was made.
    EXPECT_EQ(CDebugInfo::GetDebugInfoAt(before), &a);
  }
  EXPECT_EQ(CDebugInfo::GetDebugInfoCount(), before);
  EXPECT_EQ(CDebugInfo::GetDebugInfoAt(-1), nullptr);
}

TEST(DebugInfo, TraceLineLayoutAndCategoryFilter) {
  CTempDir dir;
  CManualClock clock;
  clock.SetLocal({2026, 12, 13, 0, 9, 5, 7, 0});
  CScopedClock useClock(clock);
  CCollectingMirror mirror;
  SetLogMirror(&mirror);

  CDebugInfo log;
  log.SetFileName(dir.File("log.txt").substr(0));  // absolute path: the log folder is empty
  log.SetEnabled(1);
  ASSERT_TRUE(log.IsOpen());

  // Category 3 starts disabled, so this trace reaches no mirror line.
  log.Trace(12, "dir/sub/file.cpp", 3, "hidden %d\n", 1);  // category 3 is disabled
  EXPECT_TRUE(mirror.lines.empty());

  log.Error(12, "dir\\sub\\file.cpp", "value %d\n", 42);
  ASSERT_EQ(mirror.lines.size(), 1u);
  // The backslash path is cut to its base name "file.cpp", right-aligned in a 20-wide field; the
  // line number 12 is padded to width 4, and the time comes from the manual clock.
  EXPECT_EQ(mirror.lines[0], "   Error value 42\t  09:05:07 File<            file.cpp> Line<  12> \n");

  log.EnableCategory(3, 1);
  log.Trace(7, "file.cpp", 3, "shown");
  ASSERT_EQ(mirror.lines.size(), 2u);
  EXPECT_EQ(mirror.lines[1].substr(0, 15), "   Trace shown\t");
  ClearLogMirror();
  log.Close();

  std::string text = ReadFileText(dir.File("log.txt"));
  // The header written on open carries the manual clock's date and time.
  EXPECT_NE(text.find("Sun  13/12/126    09:05:07 Sorvale \n"), std::string::npos) << text;
  EXPECT_NE(text.find("value 42"), std::string::npos);
}

TEST(DebugInfo, LargeLogIsMovedAsideOnOpen) {
  CTempDir dir;
  // One byte below kRollOverBytes the file is kept and appended to; at kRollOverBytes it is
  // renamed with a trailing "~" and a new small log starts.
  for (int64_t size : {CDebugInfo::kRollOverBytes - 1, CDebugInfo::kRollOverBytes}) {
    std::string path = dir.File("big" + std::to_string(size) + ".txt");
    WriteFileText(path, "old");
    std::filesystem::resize_file(path, static_cast<uintmax_t>(size));
    CDebugInfo log;
    log.SetFileName(path);
    ASSERT_EQ(log.Open(), 1);
    log.Close();
    bool rolled = size >= CDebugInfo::kRollOverBytes;
    EXPECT_EQ(FileExists(path + "~"), rolled) << size;
    EXPECT_EQ(std::filesystem::file_size(path) < 1000, rolled) << size;
  }
}

TEST_F(LogFileTest, FolderEndsInOneSeparator) {
  EXPECT_EQ(GetLogFolder(), dir.Path() + "/");
  // A folder given with a trailing separator still ends in exactly one.
  EnableLogFile((dir.Path() + "/").c_str());
  EXPECT_EQ(GetLogFolder(), dir.Path() + "/");
  EXPECT_TRUE(FileExists(dir.File("LogFile.txt")));
}

TEST_F(LogFileTest, ReleasingAnUnknownAddressIsLogged) {
  CMemoryManager manager;
  int object = 0;
  // A release of a never-registered address logs one line naming its line and file; a matched
  // release below logs nothing.
  manager.ReleaseAllocation(&object, 77, "a.cpp");
  ASSERT_EQ(mirror.lines.size(), 1u);
  EXPECT_NE(mirror.lines[0].find("Trying to release memory"), std::string::npos);
  EXPECT_NE(mirror.lines[0].find("Line 77 File a.cpp."), std::string::npos);

  manager.RegisterAllocation(&object, 4, 10, "b.cpp");
  EXPECT_EQ(manager.LiveCount(), 1);
  manager.ReleaseAllocation(&object, 11, "b.cpp");
  EXPECT_EQ(manager.LiveCount(), 0);
  EXPECT_EQ(mirror.lines.size(), 1u);
}

TEST_F(LogFileTest, EndReportsTheLiveAllocationsThenDisablesTheLog) {
  int object = 0;
  RegisterAllocation(&object, 4, 10, "b.cpp");
  // EndLogFile writes a column header and one row per live allocation, with the address padded by
  // "%-10p"; the later release still yields a third, error line.
  EXPECT_TRUE(EndLogFile());
  ReleaseAllocation(&object, 11, "b.cpp");
  EXPECT_FALSE(GetLogFile().IsEnabled());
  ASSERT_EQ(mirror.lines.size(), 3u);
  EXPECT_EQ(mirror.lines[0].rfind("   Trace Address    Size       NewLine    DelLine    <NewFile", 0), 0u) << mirror.lines[0];
  char address[32];
  std::snprintf(address, sizeof address, "%-10p", static_cast<void*>(&object));
  EXPECT_EQ(mirror.lines[1].rfind(std::string("   Trace ") + address + " 4          10         0          <b.cpp", 0), 0u)
      << mirror.lines[1];
  EXPECT_EQ(mirror.lines[2].rfind(std::string("   Error Address ") + address + " Size 4", 0), 0u) << mirror.lines[2];
}

TEST(MemoryManager, FullTableIgnoresRegistrations) {
  CMemoryManager manager;
  std::vector<char> blocks(CMemoryManager::kEntries + 1);
  // kEntries + 1 registrations: the one beyond the full table is dropped, so the count stays at
  // kEntries.
  for (int i = 0; i <= CMemoryManager::kEntries; ++i) manager.RegisterAllocation(&blocks[i], 1, 1, "x");
  EXPECT_EQ(manager.LiveCount(), CMemoryManager::kEntries);
}
