#include <gtest/gtest.h>

#include <sys/stat.h>

#include <climits>
#include <filesystem>
#include <utility>

#include "platform/FileChecks.h"
#include "recording/ListFile.h"
#include "tests/support/Files.h"
#include "tests/support/MapFileBuilder.h"
#include "tests/support/TempDir.h"

TEST(ListFile, LineEndsAndLastLine) {
  const std::vector<std::string> entries = {"c:\\data\\rec_0001.map", "/data/rec_0002.map", "rec_0003.map"};
  struct Case {
    const char* what;
    std::string lineEnd;
    bool finalLineEnd;
  } cases[] = {
      {"LF", "\n", true},
      {"CRLF", "\r\n", true},
      {"LF, last line without its end", "\n", false},
      {"CRLF, last line without its end", "\r\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CTempDir dir;
    mapbuild::WriteListFile(dir.File("rec.lsm"), entries, c.lineEnd, c.finalLineEnd);
    SListFile list = ReadListFile(dir.File("rec.lsm"));
    EXPECT_EQ(list.status, EListFileStatus::eOk);
    EXPECT_EQ(list.entries, entries);
  }
  // A byte order mark an editor put first is no part of the first name.
  CTempDir dir;
  WriteFileText(dir.File("rec.lsm"), "\xEF\xBB\xBFrec_0001.map\r\nrec_0002.map\r\n");
  EXPECT_EQ(ReadListFile(dir.File("rec.lsm")).entries, (std::vector<std::string>{"rec_0001.map", "rec_0002.map"}));
}

TEST(ListFile, EntriesOpenInTheListFolder) {
  CTempDir dir;
  WriteFileText(dir.File("Rec_0001.map"), "x");
  WriteFileText(dir.File("rec_0002.mpx"), "x");
  const std::string list = dir.File("rec.lsx");
  // Windows paths, paths of another machine, other case: the file name counts.
  EXPECT_EQ(ListEntryInListFolder(list, "C:\\Recordings\\REC_0001.MAP"), dir.File("Rec_0001.map"));
  EXPECT_EQ(ListEntryInListFolder(list, "/old/place/rec_0002.mpx"), dir.File("rec_0002.mpx"));
  // A file that is not there keeps the name as written, in the list folder.
  EXPECT_EQ(ListEntryInListFolder(list, "d:\\x\\gone.map"), dir.File("gone.map"));
  EXPECT_TRUE(IsListFilePath("a/B.LSM"));
  EXPECT_TRUE(IsListFilePath("b.lsx"));
  EXPECT_FALSE(IsListFilePath("b.map"));
}

// A line is a path as long as the system allows (PATH_MAX counts the
// terminating NUL); one longer, or one holding a NUL byte, is refused with
// its cause and its place, never cut into another path, and the lines after
// it are read.
TEST(ListFile, LinesThatCanNameNoFileAreRefusedNotCut) {
  CTempDir dir;
  const std::string longest(PATH_MAX - 1, 'a');
  const std::string nul("c.map\0/etc/passwd", 17);
  WriteFileText(dir.File("x.lsm"), "a.map\n" + longest + "\r\n\r\n" + nul + "\n" + std::string(PATH_MAX, 'b') + "\r\n" +
                                       std::string(3 * PATH_MAX, 'c') + "\nd.map");
  const SListFile list = ReadListFile(dir.File("x.lsm"));
  EXPECT_EQ(list.status, EListFileStatus::eOk);
  EXPECT_EQ(list.problem, "");
  EXPECT_EQ(list.entries, (std::vector<std::string>{"a.map", longest, "d.map"}));
  ASSERT_EQ(list.refused.size(), 3u);
  EXPECT_EQ(list.refused[0].line, 4u);
  EXPECT_EQ(list.refused[0].shown, "c.map\\0/etc/passwd");
  EXPECT_EQ(list.refused[0].problem,
            "the path holds a NUL byte, which no file name can hold (line 4 of " + dir.File("x.lsm") + ")");
  for (size_t i : {1u, 2u}) {
    EXPECT_EQ(list.refused[i].line, i + 4);
    EXPECT_EQ(list.refused[i].shown, std::string(80, i == 1 ? 'b' : 'c') + "...");
    EXPECT_EQ(list.refused[i].problem, "the path is longer than the system allows (" + std::to_string(PATH_MAX - 1) +
                                           " bytes) (line " + std::to_string(i + 4) + " of " + dir.File("x.lsm") + ")");
  }
  // Where the list ends at its first empty line, nothing after it is read.
  const SListFile upToEmpty = ReadListFile(dir.File("x.lsm"), EListEnd::eAtFirstEmptyLine);
  EXPECT_EQ(upToEmpty.entries, (std::vector<std::string>{"a.map", longest}));
  EXPECT_TRUE(upToEmpty.refused.empty());
}

// A list that is no regular file is refused at once, in the words a map file
// of the same kind gets, where reading it would block or never end.
TEST(ListFile, OnlyARegularFileIsRead) {
  CTempDir dir;
  ASSERT_EQ(mkfifo(dir.File("fifo.lsm").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", dir.File("zero.lsm"));
  std::filesystem::create_directory(dir.File("folder.lsm"));
  const std::pair<const char*, const char*> cases[] = {
      {"fifo.lsm", "it is not a regular file"},
      {"zero.lsm", "it is not a regular file"},
      {"folder.lsm", "it is a folder, not a file"},
      {"missing.lsm", "the file does not exist"},
  };
  for (const auto& [name, cause] : cases) {
    SCOPED_TRACE(name);
    const SListFile list = ReadListFile(dir.File(name));
    EXPECT_EQ(list.status, EListFileStatus::eCannotOpen);
    EXPECT_EQ(list.problem, cause);
    EXPECT_EQ(DescribeInputProblem(dir.File(name)), cause);
  }
}
