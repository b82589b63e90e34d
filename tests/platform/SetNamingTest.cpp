// The folder's naming lock a set takes its names under, and the clean-up of
// files that killed runs were writing.

#include "platform/SetNaming.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/FolderNamingLock.h"
#include "platform/StagedOutput.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"

namespace {

// A new output of text staged under path.
CStagedOutput Staged(const std::string& path, const std::string& text) {
  CStagedOutput output;
  int fd = -1;
  EXPECT_EQ(output.Begin(path, fd), eCauseNone);
  EXPECT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  ::close(fd);
  return output;
}

class CLockWait {
 public:
  explicit CLockWait(std::chrono::milliseconds wait) { SetFolderNamingLockWait(wait); }
  ~CLockWait() { SetFolderNamingLockWait(std::chrono::minutes(1)); }
};

}  // namespace

// A naming waits while another holds the folder's lock, and names its set
// once it is let go; held all the while, the set is refused with its cause
// and the folder stays as it was.
TEST(SetNaming, ASetWaitsForTheFoldersLockAndIsRefusedWhenItIsNeverLetGo) {
  CTempDir dir;
  WriteFileText(dir.File("a.map"), "earlier a");
  WriteFileText(dir.File("ia.lsm"), "earlier list");
  const CLockWait wait(std::chrono::milliseconds(300));
  {
    CFolderNamingLock other;  // another run naming there all the while
    ASSERT_EQ(other.Take(dir.Path()), eCauseNone);
    std::vector<CStagedOutput> files;
    files.push_back(Staged(dir.File("a.map"), "new a"));
    files.push_back(Staged(dir.File("ia.lsm"), "new list"));
    const SSetNaming naming = NameSetTogether(files);
    EXPECT_EQ(naming.cause, eCauseFolderBusy);
    EXPECT_TRUE(naming.PutBack());
    EXPECT_EQ(FolderContents(dir.Path()),
              (std::map<std::string, std::string>{{"a.map", "earlier a"}, {"ia.lsm", "earlier list"}}));
  }
  std::vector<CStagedOutput> files;
  files.push_back(Staged(dir.File("a.map"), "new a"));
  files.push_back(Staged(dir.File("ia.lsm"), "new list"));
  CFolderNamingLock other;
  ASSERT_EQ(other.Take(dir.Path()), eCauseNone);
  std::thread letGo([&other] {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    other.Release();
  });
  const SSetNaming naming = NameSetTogether(files);
  letGo.join();
  EXPECT_EQ(naming.cause, eCauseNone);
  EXPECT_EQ(FolderContents(dir.Path()),
            (std::map<std::string, std::string>{{"a.map", "new a"}, {"ia.lsm", "new list"}}));
}

// The files killed runs were writing go at the next run's look at the
// folder; files being written (held by a live writer, this program's own
// or another's) and hidden files of other names stay.
TEST(SetNaming, FilesKilledRunsWereWritingAreRemovedThoseBeingWrittenStay) {
  CTempDir dir;
  WriteFileText(dir.File(".rec.txt.writing-Ab12Cd"), "a killed run's text");
  WriteFileText(dir.File(".rec.mat.writing-Zz99zz"), "another");
  WriteFileText(dir.File(".profile.backup"), "the user's");
  WriteFileText(dir.File(".rec.txt.writing-toolong1"), "not ours");
  // A live writer in another process holds its file.
  const std::string othersPath = dir.File(".rec.map.writing-Qq11qq");
  WriteFileText(othersPath, "another program writes it");
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t other = ::fork();
  if (other == 0) {
    const int fd = ::open(othersPath.c_str(), O_RDONLY);
    ::flock(fd, LOCK_EX);
    [[maybe_unused]] const ssize_t told = ::write(ready[1], "x", 1);
    ::pause();
    ::_exit(0);
  }
  char byte;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  // This program's own: a staged output, and a hidden file it holds.
  CStagedOutput own = Staged(dir.File("own.txt"), "being written");
  std::string heldPath;
  const int held = MakeHiddenFileBeside(dir.File("part.mat"), heldPath);
  ASSERT_GE(held, 0);

  RecoverInterruptedNamings(dir.Path());
  ::kill(other, SIGKILL);
  ::waitpid(other, nullptr, 0);
  std::vector<std::string> names;
  for (const auto& [name, text] : FolderContents(dir.Path())) names.push_back(name);
  std::vector<std::string> expected = {".profile.backup", ".rec.map.writing-Qq11qq", ".rec.txt.writing-toolong1",
                                       std::filesystem::path(own.TempPath()).filename().string(),
                                       std::filesystem::path(heldPath).filename().string()};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names, expected);
  // Its writer gone, the other program's file goes at the next look.
  ::close(held);
  own.Abandon();
  RecoverInterruptedNamings(dir.Path());
  EXPECT_EQ(FolderContents(dir.Path()),
            (std::map<std::string, std::string>{{".profile.backup", "the user's"},
                                                {".rec.txt.writing-toolong1", "not ours"}}));
  ::close(ready[0]);
  ::close(ready[1]);
}
