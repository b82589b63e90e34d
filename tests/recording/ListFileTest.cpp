#include <gtest/gtest.h>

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

TEST(ListFile, OverLongLinesAreRefusedNotSplit) {
  CTempDir dir;
  const std::string longest(kMaxListLineLength, 'a');
  WriteFileText(dir.File("ok.lsm"), longest + "\r\n\r\nb.map\n");
  SListFile ok = ReadListFile(dir.File("ok.lsm"));
  EXPECT_EQ(ok.status, EListFileStatus::eOk);
  EXPECT_EQ(ok.entries, (std::vector<std::string>{longest, "b.map"}));  // the empty line is left out

  WriteFileText(dir.File("long.lsm"), "a.map\n" + longest + "b\nc.map\n");
  SListFile bad = ReadListFile(dir.File("long.lsm"));
  EXPECT_EQ(bad.status, EListFileStatus::eLineTooLong);
  EXPECT_EQ(bad.badLine, 2u);

  EXPECT_EQ(ReadListFile(dir.File("missing.lsm")).status, EListFileStatus::eCannotOpen);
}
