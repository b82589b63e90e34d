#include <gtest/gtest.h>

#include <sys/stat.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/Profile.h"
#include "tests/support/FileReads.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"

namespace {
class ProfileTest : public ::testing::Test {
 protected:
  CTempDir dir;
  std::string ini = dir.File("test.ini");
};
}  // namespace

TEST_F(ProfileTest, MissingFileGivesDefaults) {
  EXPECT_EQ(GetPrivateProfileString("Main", "Key", "dflt", ini), "dflt");
  EXPECT_EQ(GetPrivateProfileInt("Main", "Key", 7, ini), 7);
  EXPECT_FALSE(FileExists(ini));
}

TEST_F(ProfileTest, SectionsAndKeysIgnoreCase) {
  WriteFileText(ini, "[Main]\nOutputFolder=/data\n[Other]\nOutputFolder=/x\n");
  EXPECT_EQ(GetPrivateProfileString("MAIN", "outputfolder", "", ini), "/data");
  EXPECT_EQ(GetPrivateProfileString("other", "OUTPUTFOLDER", "", ini), "/x");
  EXPECT_EQ(GetPrivateProfileString("Main", "Missing", "d", ini), "d");
  EXPECT_EQ(GetPrivateProfileString("Absent", "OutputFolder", "d", ini), "d");
}

TEST_F(ProfileTest, CrLfFileAndSpacingAndQuotes) {
  WriteFileText(ini, "[Main]\r\n  Count = 12 \r\nName=\"a b\"\r\nLast=end");
  EXPECT_EQ(GetPrivateProfileInt("Main", "Count", 0, ini), 12);
  EXPECT_EQ(GetPrivateProfileString("Main", "Name", "", ini), "a b");
  EXPECT_EQ(GetPrivateProfileString("Main", "Last", "", ini), "end");
}

TEST_F(ProfileTest, IntegersReadLikeWindows) {
  WriteFileText(ini, "[S]\na=-5\nb=12abc\nc=abc\nd=\ne=99999999999\n");
  EXPECT_EQ(GetPrivateProfileInt("S", "a", 1, ini), -5);
  EXPECT_EQ(GetPrivateProfileInt("S", "b", 1, ini), 12);
  EXPECT_EQ(GetPrivateProfileInt("S", "c", 1, ini), 0);
  EXPECT_EQ(GetPrivateProfileInt("S", "d", 1, ini), 0);
  EXPECT_EQ(GetPrivateProfileInt("S", "e", 1, ini), 2147483647);
}

TEST_F(ProfileTest, WritesReplaceInPlaceAndAppendToTheirSection) {
  WriteFileText(ini, "; settings\r\n[Main]\r\nA=1\r\nB=2\r\n\r\n[Other]\r\nC=3\r\n");
  ASSERT_TRUE(WritePrivateProfileString("main", "a", "10", ini));
  ASSERT_TRUE(WritePrivateProfileString("Main", "New", "x", ini));
  ASSERT_TRUE(WritePrivateProfileString("Third", "D", "4", ini));
  EXPECT_EQ(ReadFileText(ini), "; settings\n[Main]\na=10\nB=2\nNew=x\n\n[Other]\nC=3\n[Third]\nD=4\n");
  EXPECT_EQ(GetPrivateProfileInt("MAIN", "A", 0, ini), 10);
}

TEST_F(ProfileTest, FirstWriteCreatesFileAndSection) {
  ASSERT_TRUE(WritePrivateProfileString("Recent File List", "File1", "/a.map", ini));
  EXPECT_EQ(ReadFileText(ini), "[Recent File List]\nFile1=/a.map\n");
  EXPECT_EQ(GetPrivateProfileSectionNames(ini), std::vector<std::string>{"Recent File List"});
  EXPECT_EQ(GetPrivateProfileKeys("recent file list", ini), std::vector<std::string>{"File1"});
}

TEST_F(ProfileTest, DeleteKeyAndSection) {
  WriteFileText(ini, "[A]\nx=1\ny=2\n[B]\nz=3\n");
  ASSERT_TRUE(DeletePrivateProfileKey("a", "X", ini));
  ASSERT_TRUE(DeletePrivateProfileSection("b", ini));
  EXPECT_EQ(ReadFileText(ini), "[A]\ny=2\n");
}

// Writing keys keeps the file's mode; a file made by the first write gets the
// mode the umask gives.
TEST_F(ProfileTest, WritesKeepTheFileMode) {
  WriteFileText(ini, "[A]\nx=1\n");
  for (const mode_t mode : {0644u, 0664u, 0640u}) {
    ASSERT_EQ(chmod(ini.c_str(), mode), 0);
    ASSERT_TRUE(WritePrivateProfileString("A", "x", std::to_string(mode), ini));
    struct stat st {};
    ASSERT_EQ(stat(ini.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode);
  }
  EXPECT_EQ(GetPrivateProfileInt("A", "x", 0, ini), 0640);

  const mode_t old = umask(022);
  const std::string fresh = dir.File("fresh.ini");
  const bool written = WritePrivateProfileString("A", "x", "1", fresh);
  umask(old);
  ASSERT_TRUE(written);
  struct stat st {};
  ASSERT_EQ(stat(fresh.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
}

TEST_F(ProfileTest, WriteIntoMissingFolderFails) {
  EXPECT_FALSE(WritePrivateProfileString("A", "b", "c", dir.File("no/such/folder.ini")));
}

// A key written with a blank at its end is kept byte for byte, found again
// and replaced in place.
TEST_F(ProfileTest, KeyWithTrailingBlankIsFoundAndReplaced) {
  ASSERT_TRUE(WritePrivateProfileString("D", "Offset Time_l ", "1.0", ini));
  ASSERT_TRUE(WritePrivateProfileString("D", "Offset Time_l ", "2.0", ini));
  EXPECT_EQ(ReadFileText(ini), "[D]\nOffset Time_l =2.0\n");
  EXPECT_EQ(GetPrivateProfileString("D", "Offset Time_l ", "", ini), "2.0");
}

TEST_F(ProfileTest, SnapshotAnswersLikeTheFile) {
  WriteFileText(ini, "[A]\r\nx = 1\r\n[B]\nx=2\n[a]\nx=3\ny=4\n");
  CProfileSnapshot snapshot;
  ASSERT_TRUE(snapshot.Read(ini));
  for (const char* key : {"x", "y", "z"}) {
    for (const char* section : {"a", "B", "C"}) {
      SCOPED_TRACE(std::string(section) + "/" + key);
      EXPECT_EQ(snapshot.GetString(section, key, "d"), GetPrivateProfileString(section, key, "d", ini));
    }
  }
  EXPECT_FALSE(snapshot.Read(dir.File("absent.ini")));
  EXPECT_EQ(snapshot.GetString("A", "x", "d"), "d");
}

// A line that names a key but lost its '=' gives no value: the look-ups pass
// over it, and the snapshot names it for a reader that needs the key.
TEST_F(ProfileTest, SnapshotNamesTheLineOfAKeyWithoutItsEquals) {
  WriteFileText(ini, "[A]\n  Channel ID 10001 \nChannel Type=4\nSorting\n[B]\nChannel ID\n[a]\nSort 1\n");
  CProfileSnapshot snapshot;
  ASSERT_TRUE(snapshot.Read(ini));
  EXPECT_EQ(snapshot.GetString("A", "Channel ID", "d"), "d");
  EXPECT_EQ(GetPrivateProfileString("A", "Channel ID", "d", ini), "d");
  EXPECT_EQ(snapshot.GetLineWithoutValue("a", "channel id"), "Channel ID 10001");
  EXPECT_EQ(snapshot.GetLineWithoutValue("B", "Channel ID"), "Channel ID");
  EXPECT_EQ(snapshot.GetLineWithoutValue("A", "Channel Type"), "");  // it has its '='
  EXPECT_EQ(snapshot.GetLineWithoutValue("A", "Sort"), "");          // "Sorting" is another name
  EXPECT_EQ(snapshot.GetLineWithoutValue("A", "Chan"), "");
  EXPECT_EQ(snapshot.GetLineWithoutValue("C", "Channel ID"), "");
}

TEST_F(ProfileTest, SnapshotReadsTheFileOnceForEveryLookUp) {
  std::string text = "[Main]\n";
  for (int i = 0; i < 200; ++i) text += "Key" + std::to_string(i) + "=" + std::to_string(i) + "\n";
  WriteFileText(ini, text);
  CFileReadCounter reads(ini);
  CProfileSnapshot snapshot;
  ASSERT_TRUE(snapshot.Read(ini));
  int sum = 0;
  for (int i = 0; i < 200; ++i) sum += snapshot.GetInt("main", "KEY" + std::to_string(i), -100000);
  EXPECT_EQ(sum, 199 * 200 / 2);
  EXPECT_EQ(snapshot.GetKeys("Main").size(), 200u);
  EXPECT_EQ(reads.Reads(), 1u);
}

// A settings file over 1 MB is neither read nor rewritten; padding of blank
// lines under the limit is read but not written back.
TEST_F(ProfileTest, OversizedFilesAreRefusedAndPaddingIsDropped) {
  const std::string padding(kMaxProfileFileBytes, '\n');
  WriteFileText(ini, "[Main]\nA=1\n" + padding);
  EXPECT_EQ(GetPrivateProfileString("Main", "A", "d", ini), "d");
  CProfileSnapshot snapshot;
  EXPECT_FALSE(snapshot.Read(ini));
  EXPECT_NE(snapshot.Error().find(ini), std::string::npos) << snapshot.Error();
  EXPECT_NE(snapshot.Error().find("too large"), std::string::npos) << snapshot.Error();
  EXPECT_FALSE(WritePrivateProfileString("Main", "B", "2", ini));
  EXPECT_EQ(ReadFileText(ini).size(), padding.size() + 11);  // unchanged

  WriteFileText(ini, "\n\n[Main]\nA=1\n" + padding.substr(0, 1000) + "[Other]\n\n\nC=3\n" + padding.substr(0, 1000));
  EXPECT_EQ(GetPrivateProfileString("Other", "C", "", ini), "3");
  ASSERT_TRUE(WritePrivateProfileString("Main", "B", "2", ini));
  EXPECT_EQ(ReadFileText(ini), "[Main]\nA=1\nB=2\n\n[Other]\n\nC=3\n");
}

// Many entries written in one go land where writing them one after the other
// puts them: replaced in the first section of their name and at their first
// key, appended after the section's last non-blank line (also after keys
// appended before them), new sections at the end in the order first written.
TEST_F(ProfileTest, ManyEntriesInOneWriteLandAsOneByOne) {
  struct Case {
    const char* name;
    std::string before;
    std::vector<SProfileEntry> entries;
    std::string after;
  };
  const Case cases[] = {
      {"sections and keys old and new",
       "[A]\nx=1\n\n[B]\ny=2\n[a]\nz=3\n",
       {{"A", "x", "10"},
        {"A", "new", "n"},
        {"C", "c1", "1"},
        {"B", "y", "20"},
        {"C", "c2", "2"},
        {"a", "z", "30"},
        {"A", "NEW", "n2"}},
       "[A]\nx=10\nNEW=n2\nz=30\n\n[B]\ny=20\n[a]\nz=3\n[C]\nc1=1\nc2=2\n"},
      {"the first of two equal keys", "[S]\nk=1\nK=2\n", {{"S", "k", "a"}, {"s", "K", "b"}}, "[S]\nK=b\nK=2\n"},
      {"a key holding '=' is appended, then found by its first part",
       "[S]\nb=1\n",
       {{"S", "a=x", "v"}, {"S", "a", "q"}},
       "[S]\nb=1\na=q\n"},
      {"blank lines at the end of a section and a key before any section",
       "k=0\n[S]\n\n\n[T]\n",
       {{"S", "k", "1"}, {"T", "k", "2"}, {"S", "m", "3"}},
       "k=0\n[S]\nk=1\nm=3\n\n[T]\nk=2\n"},
      {"a key that reads as a section header",
       "[S]\nk=1\n",
       {{"S", "[T", "]"}, {"S", "k", "2"}, {"T=", "x", "1"}, {"S", "j", "0"}},
       "[S]\nk=2\nj=0\n[T=]\nx=1\n"},
      {"a section name holding ']'", "", {{"a]b", "k", "1"}, {"a]b", "k", "2"}, {"A", "m", "3"}},
       "[a]b]\nk=1\nm=3\n[a]b]\nk=2\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFileText(ini, c.before);
    ASSERT_TRUE(WritePrivateProfileStrings(c.entries, ini));
    EXPECT_EQ(ReadFileText(ini), c.after);
  }
}

// Reading refuses a settings file over 1 MB: writing one is refused too, and
// the file is left as it was.
TEST_F(ProfileTest, WritesThatWouldOutgrowTheReadersAreRefused) {
  WriteFileText(ini, "[Main]\nA=1\n");
  EXPECT_FALSE(WritePrivateProfileString("Main", "B", std::string(kMaxProfileFileBytes, 'x'), ini));
  EXPECT_TRUE(ReadFileText(ini) == "[Main]\nA=1\n");
  std::string why;
  EXPECT_FALSE(WritePrivateProfileStrings({{"Main", "B", std::string(kMaxProfileFileBytes, 'x')}}, ini, &why));
  EXPECT_EQ(why, "the settings would take more than the 1048576 bytes a settings file may hold");
}

// A line break in a section, key or value would read back as other lines
// (a value could add a section and keys of its own): such a write is
// refused whole, saying which entry, and the file stays as it was.
TEST_F(ProfileTest, LineBreaksInWhatIsWrittenAreRefused) {
  const std::string before = "[Main]\nTargetFolder=/data\n";
  struct SCase {
    SProfileEntry entry;
    std::string why;
  } cases[] = {
      {{"Main", "TargetFolder", "/data/a\n[Main]\nTargetFolder=/etc"},
       "the value of TargetFolder in [Main] holds a line break"},
      {{"Main", "TargetFolder", "/data/a\r"}, "the value of TargetFolder in [Main] holds a line break"},
      {{"Main", "Other\r\nTargetFolder", "/etc"}, "the key \"Other\r\nTargetFolder\" of [Main] holds a line break"},
      {{"Main]\n[Main", "TargetFolder", "/etc"}, "the section name \"Main]\n[Main\" holds a line break"},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.why);
    WriteFileText(ini, before);
    EXPECT_FALSE(WritePrivateProfileString(c.entry.section, c.entry.key, c.entry.value, ini));
    std::string why;
    // Good entries beside it are not written either.
    EXPECT_FALSE(WritePrivateProfileStrings({{"Main", "A", "1"}, c.entry, {"Other", "B", "2"}}, ini, &why));
    EXPECT_EQ(why, c.why);
    EXPECT_EQ(ReadFileText(ini), before);
    EXPECT_EQ(GetPrivateProfileString("Main", "TargetFolder", "", ini), "/data");
  }
}

// A lone '\r' ends a line as a line end does, so every section, key and value
// read holds no line break and can be written back. A NUL byte is text.
TEST_F(ProfileTest, ALoneReturnEndsALineSoWhatIsReadCanBeWrittenBack) {
  using namespace std::string_literals;
  WriteFileText(ini, "[Main]\rA=1\rName=\r\0\r\r\n[Other]\r\nB=x\0y\r\r\nC= 3 \r"s);
  CProfileSnapshot snapshot;
  ASSERT_TRUE(snapshot.Read(ini));
  EXPECT_EQ(GetPrivateProfileSectionNames(ini), (std::vector<std::string>{"Main", "Other"}));
  const std::map<std::pair<std::string, std::string>, std::string> expected = {
      {{"Main", "A"}, "1"}, {{"Main", "Name"}, ""}, {{"Other", "B"}, "x\0y"s}, {{"Other", "C"}, "3"}};
  std::vector<SProfileEntry> read;
  for (const std::string& section : GetPrivateProfileSectionNames(ini)) {
    EXPECT_EQ(snapshot.GetKeys(section), GetPrivateProfileKeys(section, ini));
    for (const std::string& key : GetPrivateProfileKeys(section, ini)) {
      const std::string value = GetPrivateProfileString(section, key, "\x01", ini);
      EXPECT_EQ(snapshot.GetString(section, key, "\x01"), value);
      read.push_back({section, key, value});
    }
  }
  std::map<std::pair<std::string, std::string>, std::string> got;
  for (const SProfileEntry& e : read) got[{e.section, e.key}] = e.value;
  EXPECT_EQ(got, expected);

  std::string why;
  EXPECT_TRUE(WritePrivateProfileStrings(read, dir.File("copy.ini"), &why)) << why;
  ASSERT_TRUE(WritePrivateProfileString("Main", "A", "2", ini));
  EXPECT_EQ(ReadFileText(ini), "[Main]\nA=2\nName=\n\0\n\n[Other]\nB=x\0y\n\nC= 3 \n"s);
}
