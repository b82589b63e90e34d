#include "platform/StagedOutput.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/BackgroundSync.h"
#include "platform/BinaryFile.h"
#include "platform/TextWriter.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"

namespace {

std::vector<std::string> FolderNames(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

// Until it is closed whole, an output is not under its name: a reader sees
// the earlier file, and a dropped or failed output leaves it as it was.
TEST(StagedOutput, FileTakesItsNameOnlyWhenClosedWhole) {
  CTempDir dir;
  const std::string path = dir.File("out.txt");
  WriteFileText(path, "earlier run\n");

  enum class EEnd { eClose, eAbandon, eDestroy };
  for (const EEnd end : {EEnd::eAbandon, EEnd::eDestroy, EEnd::eClose}) {
    {
      CTextWriter writer;
      ASSERT_EQ(writer.Create(path), eCauseNone);
      writer.Put(std::string(3u << 20, 'x'));  // several buffers reach the disk
      writer.Put("end\n");
      ASSERT_EQ(writer.Flush(), eCauseNone);
      EXPECT_EQ(ReadFileText(path), "earlier run\n");
      EXPECT_EQ(FolderNames(dir.Path()).size(), 2u);  // the output and the file being written
      if (end == EEnd::eClose) {
        EXPECT_EQ(writer.Close(), eCauseNone);
      } else if (end == EEnd::eAbandon) {
        writer.Abandon();
      }
    }
    EXPECT_EQ(FolderNames(dir.Path()), std::vector<std::string>{"out.txt"});
    if (end != EEnd::eClose) {
      EXPECT_EQ(ReadFileText(path), "earlier run\n");
    }
  }
  EXPECT_EQ(ReadFileText(path), std::string(3u << 20, 'x') + "end\n");

  // A new name appears only at the close.
  const std::string fresh = dir.File("new.bin");
  CBinaryFile file;
  ASSERT_EQ(file.Open(fresh, CBinaryFile::eCreate), eCauseNone);
  ASSERT_EQ(file.Write("abc", 3), eCauseNone);
  EXPECT_FALSE(FileExists(fresh));
  ASSERT_EQ(file.Close(), eCauseNone);
  EXPECT_EQ(ReadFileText(fresh), "abc");
}

// A file closed to be read takes its name and is read from its start through
// its own descriptor: another file given the name afterwards changes nothing
// of what it reads.
TEST(StagedOutput, FileClosedToReadReadsWhatItWroteWhateverTakesTheName) {
  CTempDir dir;
  const std::string path = dir.File("rows.mtc");
  CBinaryFile file;
  ASSERT_EQ(file.Open(path, CBinaryFile::eCreate), eCauseNone);
  ASSERT_EQ(file.Write("ours", 4), eCauseNone);
  ASSERT_EQ(file.CloseToRead(), eCauseNone);
  EXPECT_EQ(ReadFileText(path), "ours");
  EXPECT_FALSE(file.IsCreated());

  WriteFileText(dir.File("theirs"), "theirs, longer");
  std::filesystem::rename(dir.File("theirs"), path);
  char read[16] = {};
  size_t got = 0;
  ASSERT_EQ(file.Read(read, sizeof read, got), eCauseNone);
  EXPECT_EQ(std::string(read, got), "ours");
  file.Close();
  EXPECT_EQ(ReadFileText(path), "theirs, longer");
  EXPECT_EQ(FolderNames(dir.Path()), std::vector<std::string>{"rows.mtc"});
}

// A write that fails (here: past the file-size limit) fails the close, and
// nothing is left under the name.
// A large output is synced in the background as it grows and still takes
// its name whole (a failing background sync: OutputsReachTheDiskTest).
TEST(StagedOutput, LargeFileSyncedWhileWrittenTakesItsNameWhole) {
  CTempDir dir;
  const std::string path = dir.File("big.bin");
  std::vector<char> piece(1 << 20);
  CBinaryFile file;
  ASSERT_EQ(file.Open(path, CBinaryFile::eCreate), eCauseNone);
  for (int i = 0; i < 20; ++i) {
    std::fill(piece.begin(), piece.end(), char('a' + i));
    ASSERT_EQ(file.Write(piece.data(), piece.size()), eCauseNone);
  }
  file.SyncInBackground();
  ASSERT_EQ(file.Close(), eCauseNone);
  const std::string bytes = ReadFileText(path);
  ASSERT_EQ(bytes.size(), 20u << 20);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(bytes[size_t(i) << 20], char('a' + i));

  CBackgroundSync idle(-1);
  EXPECT_EQ(idle.Finish(), eCauseNone);
}

TEST(StagedOutput, FailedWriteLeavesNothing) {
  CTempDir dir;
  const std::string path = dir.File("big.bin");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const CFileSizeLimit limit(4096);
    CBinaryFile file;
    if (file.Open(path, CBinaryFile::eCreate) != eCauseNone) _exit(10);
    const std::vector<char> block(3000, 'b');
    if (file.Write(block.data(), block.size()) != eCauseNone) _exit(11);
    if (file.Write(block.data(), block.size()) == eCauseNone) _exit(12);
    _exit(file.Close() != eCauseNone ? 0 : 13);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(FolderNames(dir.Path()).empty());
}

// The file made keeps the mode of the one it replaces; a new one gets the
// mode the umask gives, as a file created in place would.
TEST(StagedOutput, ModeFollowsTheReplacedFileOrTheUmask) {
  CTempDir dir;
  const std::string kept = dir.File("kept.txt");
  WriteFileText(kept, "old");
  chmod(kept.c_str(), 0640);
  ASSERT_EQ(WriteWholeTextFile(kept, "new"), eCauseNone);
  struct stat st {};
  ASSERT_EQ(stat(kept.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);

  const mode_t old = umask(027);
  const std::string fresh = dir.File("fresh.txt");
  ASSERT_EQ(WriteWholeTextFile(fresh, "x"), eCauseNone);
  umask(old);
  ASSERT_EQ(stat(fresh.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(ReadFileText(fresh), "x");
}
