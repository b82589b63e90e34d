// The library's boundary: its dynamic symbols and RetrieveVelloc.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "tests/support/TempDir.h"
#include "velloc/Velloc.h"

namespace {

// Runs nm on the library and keeps the third field of each output line, which for a defined
// dynamic symbol is its name. Lines with fewer than three fields are skipped. If the pipe cannot
// be opened the set comes back empty, so the export test then fails on a mismatch instead of
// crashing.
std::set<std::string> DefinedDynamicSymbols(const std::string& library) {
  std::string command = "nm -D --defined-only '" + library + "'";
  // pclose is the deleter, so the pipe is closed on every return path.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::set<std::string> names;
  if (!pipe) return names;
  char line[512];
  while (fgets(line, sizeof line, pipe.get())) {
    std::istringstream fields(line);
    std::string address, type, name;
    if (fields >> address >> type >> name) names.insert(name);
  }
  return names;
}

TEST(VellocLibrary, ExportsExactlyItsTwentyOneFunctions) {
  const std::set<std::string> expected = {
      "EnableCommand",       "EnableStatus",      "EnableStatusGenMessageCode",
      "GetChannelNum",       "GetCommandAbriviation", "GetCommandByIdx",
      "GetCommandDiscription", "GetCommandStatus", "GetCommandsCount",
      "GetLParameter",       "GetMesCode",        "GetMessageArray",
      "GetMessageStrings",   "GetStreamType",     "GetWParameter",
      "IsCommandEnabled",    "IsStatusEnabled",   "IsStatusGenMessageCodeEnabled",
      "IsValidStream",       "RetrieveVelloc",    "SetCommandStatus"};
  // Set equality fails on a missing export and equally on any extra one, so each newly exported
  // function needs its name added to the expected set.
  EXPECT_EQ(DefinedDynamicSymbols(VELLOC_LIBRARY), expected);
}

TEST(VellocLibrary, RetrieveVellocMakesAUniqueFileInTheFolder) {
  CTempDir dir;
  const char* first = RetrieveVelloc(dir.Path().c_str(), "LSMX");
  // The name is copied because the returned pointer refers to a buffer that the next call
  // overwrites, as the checks further down show.
  std::string firstName = first;
  // rfind from position 0 is a prefix test: it returns 0 only when the name starts with the
  // folder, one slash and LSM.
  EXPECT_EQ(firstName.rfind(dir.Path() + "/LSM", 0), 0u) << firstName;
  EXPECT_NE(firstName.find(".tmp"), std::string::npos);
  EXPECT_TRUE(std::filesystem::is_regular_file(firstName));
  // The file is created at once and left empty, so the name is already taken on disk when it is
  // returned.
  EXPECT_EQ(std::filesystem::file_size(firstName), 0u);

  // The same buffer each time, holding the newest name; a trailing '/' is fine.
  const char* second = RetrieveVelloc((dir.Path() + "/").c_str(), "LSX");
  // Equal pointers mean the second call reused the first call's buffer.
  EXPECT_EQ(second, first);
  EXPECT_NE(std::string(second), firstName);
  // The single slash in the expected prefix shows that a trailing slash on the folder argument is
  // not doubled.
  EXPECT_EQ(std::string(second).rfind(dir.Path() + "/LSX", 0), 0u) << second;
  EXPECT_TRUE(std::filesystem::is_regular_file(second));
}

TEST(VellocLibrary, RetrieveVellocReportsErrorWithoutOverrunning) {
  CTempDir dir;
  // A missing folder, a null folder, a null prefix, an empty folder and a prefix holding a slash
  // each yield the literal text ERROR instead of a name.
  EXPECT_STREQ(RetrieveVelloc(dir.File("missing").c_str(), "LSM"), "ERROR");
  EXPECT_STREQ(RetrieveVelloc(nullptr, "LSM"), "ERROR");
  EXPECT_STREQ(RetrieveVelloc(dir.Path().c_str(), nullptr), "ERROR");
  EXPECT_STREQ(RetrieveVelloc("", "LSM"), "ERROR");
  EXPECT_STREQ(RetrieveVelloc(dir.Path().c_str(), "a/b"), "ERROR");

  // A folder whose file names would not fit the 272-byte result buffer.
  std::filesystem::path deep = dir.Path();
  // Three 100-character components push the folder path alone past 300 characters, beyond the
  // 272-byte buffer.
  for (int i = 0; i < 3; ++i) deep /= std::string(100, 'd');
  std::filesystem::create_directories(deep);
  EXPECT_STREQ(RetrieveVelloc(deep.c_str(), "LSM"), "ERROR");
  // The folder exists, so a file could have been created there; an empty folder shows that none
  // was kept.
  EXPECT_TRUE(std::filesystem::is_empty(deep)) << "the refused file must not be left behind";
}

// Each thread has its buffer: another thread's call leaves a name alone.
TEST(VellocLibrary, RetrieveVellocKeepsEachThreadsNameUntilItsNextCall) {
  CTempDir dir;
  const char* mine = RetrieveVelloc(dir.Path().c_str(), "LSM");
  const std::string myName = mine;
  std::string theirs;
  // The join completes before any check, so the other thread's call has finished before this
  // thread's pointer is read again.
  std::thread([&] { theirs = RetrieveVelloc(dir.Path().c_str(), "LSX"); }).join();
  EXPECT_EQ(theirs.rfind(dir.Path() + "/LSX", 0), 0u) << theirs;
  // mine still points into this thread's buffer, and its text still matches the copy taken before
  // the other thread ran.
  EXPECT_EQ(std::string(mine), myName);
  EXPECT_EQ(myName.rfind(dir.Path() + "/LSM", 0), 0u) << myName;
}

}  // namespace
