/*
 * Tests the file helpers. It covers errno-to-cause mapping and messages, CBinaryFile offsets and
 * failures, path splitting, eliding and renaming, case-insensitive lookup, the program folder,
 * line reading, temporary files, and probes that find why output fails without changing files.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "platform/BinaryFile.h"
#include "platform/FileCause.h"
#include "platform/FileChecks.h"
#include "platform/Paths.h"
#include "platform/ProgramFolder.h"
#include "platform/TempFile.h"
#include "platform/TextLines.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"

// EACCES and EPERM share a cause, as do ENOSPC and EDQUOT. An errno without an entry, such as
// EPIPE, gives eCauseGeneric.
TEST(FileCause, ErrnoMapping) {
  const std::pair<int, EFileCause> cases[] = {
      {0, eCauseNone},          {ENOENT, eCauseFileNotFound},    {ENOTDIR, eCauseBadPath},
      {ENAMETOOLONG, eCauseNameTooLong}, {EMFILE, eCauseTooManyOpenFiles}, {EACCES, eCausePermissionDenied},
      {EPERM, eCausePermissionDenied}, {EROFS, eCauseReadOnlyFileSystem}, {EISDIR, eCauseFolderInTheWay},
      {EEXIST, eCauseNameTaken}, {EBADF, eCauseInvalidFile},   {ESPIPE, eCauseBadSeek},
      {EIO, eCauseHardIO},      {ENOLCK, eCauseLockViolation},   {ENOSPC, eCauseDiskFull},
      {EDQUOT, eCauseDiskFull}, {EPIPE, eCauseGeneric},
  };
  for (const auto& [err, cause] : cases) EXPECT_EQ(FileCauseFromErrno(err), cause) << "errno " << err;
  EXPECT_STREQ(GetFileExceptionText(13), "The disk is full.");
  // The causes the access failures once shared each read as their own.
  EXPECT_STREQ(GetFileExceptionText(eCauseReadOnlyFileSystem), "The file system is read-only.");
  EXPECT_STREQ(GetFileExceptionText(eCausePermissionDenied), "Permission denied.");
  EXPECT_STREQ(GetFileExceptionText(eCauseFolderInTheWay), "A folder of that name is in the way.");
  EXPECT_STREQ(GetFileExceptionText(eCauseNameTaken), "A file of that name already exists.");
  EXPECT_STREQ(GetFileExceptionText(eCauseNameTooLong), "The name is too long for the file system.");
  EXPECT_EQ(BaseFileCause(eCauseNameTooLong), eCauseBadPath);
  // An int past the known causes, here 99, gives the unspecified text.
  EXPECT_STREQ(GetFileExceptionText(99), "An unspecified error occurred.");
  // The clause is the message without its closing period.
  EXPECT_EQ(FileCauseClause(eCauseFolderInTheWay), "A folder of that name is in the way");
}

// 5 << 30 is 5 GiB, past what 32 bits hold. The seek leaves a sparse gap, and the length is that
// offset plus the 2 bytes written.
TEST(BinaryFile, ReadWriteSeekWith64BitOffsets) {
  CTempDir dir;
  CBinaryFile f;
  ASSERT_EQ(f.Open(dir.File("a.bin"), CBinaryFile::eCreate), eCauseNone);
  ASSERT_EQ(f.Seek(int64_t{5} << 30, CBinaryFile::eBegin), eCauseNone);  // sparse, past 4 GiB
  ASSERT_EQ(f.Write("xy", 2), eCauseNone);
  int64_t length = 0;
  ASSERT_EQ(f.Length(length), eCauseNone);
  EXPECT_EQ(length, (int64_t{5} << 30) + 2);
  ASSERT_EQ(f.Seek(-2, CBinaryFile::eEnd), eCauseNone);
  char buf[8];
  size_t got = 0;
  ASSERT_EQ(f.Read(buf, sizeof buf, got), eCauseNone);
  EXPECT_EQ(got, 2u);  // short read at the end is not a failure
  EXPECT_EQ(std::string(buf, 2), "xy");
  // ReadAt reads from its offset and leaves the position alone.
  ASSERT_EQ(f.Seek(0, CBinaryFile::eBegin), eCauseNone);
  ASSERT_EQ(f.ReadAt((int64_t{5} << 30) + 1, buf, sizeof buf, got), eCauseNone);
  EXPECT_EQ(got, 1u);
  EXPECT_EQ(buf[0], 'y');
  int64_t position = -1;
  ASSERT_EQ(f.Position(position), eCauseNone);
  EXPECT_EQ(position, 0);
  EXPECT_EQ(f.Close(), eCauseNone);
}

// A missing file or folder gives eCauseFileNotFound, a path through a plain file gives
// eCauseBadPath, and reading a folder gives eCauseAccessDenied. After a failed open, Read reports
// eCauseInvalidFile, and writing to /dev/full reports a full disk.
TEST(BinaryFile, FailuresGiveTheirCause) {
  CTempDir dir;
  CBinaryFile f;
  EXPECT_EQ(f.Open(dir.File("missing.bin"), CBinaryFile::eRead), eCauseFileNotFound);
  EXPECT_EQ(f.Open(dir.File("no/such/dir/a.bin"), CBinaryFile::eCreate), eCauseFileNotFound);
  WriteFileText(dir.File("plain"), "x");
  EXPECT_EQ(f.Open(dir.File("plain/a.bin"), CBinaryFile::eCreate), eCauseBadPath);
  EXPECT_EQ(f.Open(dir.Path(), CBinaryFile::eRead), eCauseAccessDenied);
  size_t got;
  char c;
  EXPECT_EQ(f.Read(&c, 1, got), eCauseInvalidFile);

  ASSERT_EQ(f.Open("/dev/full", CBinaryFile::eReadWrite), eCauseNone);
  EXPECT_EQ(f.Write("data", 4), eCauseDiskFull);
}

// '\\' and '/' both separate folders, even mixed. FolderOfPath keeps the trailing separator,
// ExtensionOf keeps the dot and case and ignores dots in folders, and JoinPath adds '/' only when
// it is missing.
TEST(Paths, FileNamesFromWindowsAndLinuxPaths) {
  EXPECT_EQ(FileNameOfPath("c:\\data\\rec1.map"), "rec1.map");
  EXPECT_EQ(FileNameOfPath("/data/rec1.map"), "rec1.map");
  EXPECT_EQ(FileNameOfPath("rec1.map"), "rec1.map");
  EXPECT_EQ(FolderOfPath("/data/sub\\rec1.map"), "/data/sub\\");
  EXPECT_EQ(ExtensionOf("/da.ta/rec1.MAP"), ".MAP");
  EXPECT_EQ(ExtensionOf("/da.ta/rec1"), "");
  EXPECT_EQ(WithoutExtension("/da.ta/rec1.map"), "/da.ta/rec1");
  EXPECT_EQ(WithoutExtension("/da.ta/rec1"), "/da.ta/rec1");
  EXPECT_EQ(JoinPath("/out/", "a.txt"), "/out/a.txt");
  EXPECT_EQ(JoinPath("/out", "a.txt"), "/out/a.txt");
}

// The limit counts bytes and keeps whole folders while they fit. ".../probe-a/big.map" is 19
// bytes, while adding "session-one/" would pass 24. When the name alone is too long, its end fills
// the limit. With two-byte characters the result stops at 9 bytes, since a tenth would split one.
TEST(Paths, ElidedPathsKeepTheNameAndTheFoldersNearestIt) {
  const struct {
    std::string path;
    size_t limit;
    std::string shown;
  } cases[] = {
      {"/data/big.map", 48, "/data/big.map"},
      {"/data/session-one/probe-a/big.map", 24, ".../probe-a/big.map"},
      {"/data/session-one/probe-a/big.map", 12, ".../big.map"},
      {"/verylongfilename.map", 10, "...ame.map"},                  // no separator fits
      {"/d/\xc3\xa9\xc3\xa9\xc3\xa9.map", 10, "...\xc3\xa9.map"},  // never inside a character
  };
  for (const auto& c : cases) EXPECT_EQ(ElidePathStart(c.path, c.limit), c.shown) << c.path;
}

// '/', '\\', ':' and newline become '_'. Dots stay unless the whole name is "..", which becomes
// "_", as the empty name does.
TEST(Paths, SafeFileNamesStayInTheirFolder) {
  EXPECT_EQ(MakeSafeFileName("Elec 1"), "Elec 1");
  EXPECT_EQ(MakeSafeFileName("../../etc/passwd"), ".._.._etc_passwd");
  EXPECT_EQ(MakeSafeFileName("a\\b:c\n"), "a_b_c_");
  EXPECT_EQ(MakeSafeFileName(".."), "_");
  EXPECT_EQ(MakeSafeFileName(""), "_");
}

// A match differing in case returns the name as it is on disk; no match returns an empty string.
TEST(Paths, FindFileIgnoringCase) {
  CTempDir dir;
  WriteFileText(dir.File("Rec1.MAP"), "");
  EXPECT_EQ(FindFileIgnoringCase(dir.File("Rec1.MAP")), dir.File("Rec1.MAP"));
  EXPECT_EQ(FindFileIgnoringCase(dir.File("rec1.map")), dir.Path() + "/Rec1.MAP");
  EXPECT_EQ(FindFileIgnoringCase(dir.File("rec2.map")), "");
}

// SORVALE_HOME is returned with a trailing '/', and it is created along with traces. When it is
// empty, the folder is sorvale/ under XDG_CONFIG_HOME.
TEST(ProgramFolder, FromEnvironmentWithTrailingSlashAndCreated) {
  CTempDir dir;
  {
    CScopedEnv home("SORVALE_HOME", dir.File("home"));
    EXPECT_EQ(GetProgramFolder(), dir.File("home") + "/");
    EXPECT_TRUE(FileExists(dir.File("home")));
    EXPECT_EQ(ProgramFilePath("Sorvale.ini"), dir.File("home/Sorvale.ini"));
    EXPECT_EQ(TraceFolder(), dir.File("home/traces/"));
    EXPECT_TRUE(FileExists(dir.File("home/traces")));
  }
  CScopedEnv noHome("SORVALE_HOME", "");
  CScopedEnv xdg("XDG_CONFIG_HOME", dir.File("xdg"));
  EXPECT_EQ(GetProgramFolder(), dir.File("xdg/sorvale/"));
}

// CRLF and LF end lines, empty lines are kept, and an unterminated last line is returned. The
// 300-byte line passes 259 and gives eTooLong; reading resumes at line three.
TEST(TextLines, LineEndsAndLongLines) {
  CTempDir dir;
  WriteFileText(dir.File("a.lsm"), "one\r\ntwo\n\nthree");
  CTextLineReader reader;
  ASSERT_TRUE(reader.Open(dir.File("a.lsm")));
  std::string line;
  std::vector<std::string> got;
  while (reader.ReadLine(line) == CTextLineReader::eLine) got.push_back(line);
  EXPECT_EQ(got, (std::vector<std::string>{"one", "two", "", "three"}));

  WriteFileText(dir.File("b.lsm"), "short\n" + std::string(300, 'x') + "\r\nafter\n");
  ASSERT_TRUE(reader.Open(dir.File("b.lsm")));
  EXPECT_EQ(reader.ReadLine(line, 259), CTextLineReader::eLine);
  EXPECT_EQ(reader.ReadLine(line, 259), CTextLineReader::eTooLong);
  EXPECT_EQ(reader.ReadLine(line, 259), CTextLineReader::eLine);
  EXPECT_EQ(line, "after");
  EXPECT_EQ(reader.LineNumber(), 3u);
  EXPECT_EQ(reader.ReadLine(line, 259), CTextLineReader::eEnd);

  // Reading ends at the size the file had when opened: a file that grows
  // meanwhile (a device or a writer that never stops) is no endless input.
  WriteFileText(dir.File("c.lsm"), "first\nsecond");
  ASSERT_TRUE(reader.Open(dir.File("c.lsm")));
  {
    std::ofstream more(dir.File("c.lsm"), std::ios::app);
    more << "\nthird\n";
  }
  got.clear();
  while (reader.ReadLine(line) == CTextLineReader::eLine) got.push_back(line);
  EXPECT_EQ(got, (std::vector<std::string>{"first", "second"}));
}

// A lone '\r' is part of a line's text, except in settings files, where it
// ends the line as "\r\n" and "\n" do.
TEST(TextLines, ALoneReturnEndsALineOnlyWhereAsked) {
  CTempDir dir;
  const std::string path = dir.File("a.ini");
  // By default a '\r' at the end of the file is dropped. In the other mode, "\r\r\n" and "\n\r"
  // each yield an empty line.
  WriteFileText(path, "one\rtwo\r\r\nthree\n\rfour\r");
  std::vector<std::string> lines;
  ASSERT_TRUE(ReadTextLines(path, lines));
  EXPECT_EQ(lines, (std::vector<std::string>{"one\rtwo\r", "three", "\rfour"}));
  ASSERT_TRUE(ReadTextLines(path, lines, ELineEnds::eNewlineOrReturn));
  EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "", "three", "", "four"}));
}

// A UTF-8 byte order mark (an editor's) is no part of the first line; the
// same bytes elsewhere, or the start of one alone, are text.
TEST(TextLines, AByteOrderMarkAtTheStartIsPassedOver) {
  // Only one mark is passed over. A mark alone gives no lines, while a mark and a newline give one
  // empty line.
  CTempDir dir;
  const std::string mark = "\xEF\xBB\xBF";
  const struct {
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {mark + "[Main]\r\nkey=1\n", {"[Main]", "key=1"}},
      {mark, {}},
      {mark + "\n", {""}},
      {"a\n" + mark + "b\n", {"a", mark + "b"}},
      {mark + mark + "x", {mark + "x"}},
      {"\xEF\xBBx\n", {"\xEF\xBBx"}},
      {"\xEF\xBB", {"\xEF\xBB"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    WriteFileText(dir.File("a.ini"), c.text);
    std::vector<std::string> lines;
    ASSERT_TRUE(ReadTextLines(dir.File("a.ini"), lines));
    EXPECT_EQ(lines, c.lines);
  }
}

// TMPDIR decides the folder, and each call creates a new file.
TEST(TempFile, UniqueNamesWithPrefix) {
  CTempDir dir;
  CScopedEnv tmp("TMPDIR", dir.Path());
  std::string a = MakeUniqueTempFile("LSM"), b = MakeUniqueTempFile("LSM");
  EXPECT_NE(a, b);
  EXPECT_EQ(FileNameOfPath(a).substr(0, 3), "LSM");
  EXPECT_EQ(FolderOfPath(a), dir.Path() + "/");
  EXPECT_TRUE(FileExists(a));
}

// ProbeOutputCreation returns 0 or the errno that creating the file would give, and it leaves no
// new file and an old file's text unchanged.
TEST(FileChecks, ProbingAnOutputLeavesNoNewFileAndAnOldOneAsItWas) {
  CTempDir dir;
  const std::string fresh = dir.File("fresh.txt");
  EXPECT_EQ(ProbeOutputCreation(fresh), 0);
  EXPECT_FALSE(std::filesystem::exists(fresh));

  const std::string old = dir.File("old.txt");
  WriteFileText(old, "earlier output");
  EXPECT_EQ(ProbeOutputCreation(old), 0);
  EXPECT_EQ(ReadFileText(old), "earlier output");

  EXPECT_EQ(ProbeOutputCreation(dir.File("missing/out.txt")), ENOENT);
  EXPECT_EQ(ProbeOutputCreation(dir.Path()), EISDIR);
}

// The probe for the cause of a failed write leaves the file as it was.
TEST(FileChecks, ProbingAWriteLeavesTheFileAsItWas) {
  CTempDir dir;
  const std::string file = dir.File("part.mat");
  WriteFileText(file, "written so far");
  // WriteFailureAtEnd returns 0 for a writable file and ENOENT for a missing one.
  EXPECT_EQ(WriteFailureAtEnd(file), 0);
  EXPECT_EQ(ReadFileText(file), "written so far");
  EXPECT_EQ(WriteFailureAtEnd(dir.File("missing.mat")), ENOENT);
}
