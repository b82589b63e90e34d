#include "platform/HiddenFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <utility>
#include <vector>

namespace {

constexpr char kWritingMark[] = ".writing-";
constexpr size_t kUniqueChars = 6;  // mkostemp's XXXXXX

// "<folder>/.<name>.writing-XXXXXX": hidden, marked as a file being written,
// and never ending in an output's extension, so no folder scan takes it for
// a finished file.
std::string TempTemplateFor(const std::string& finalPath) {
  const size_t slash = finalPath.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : finalPath.substr(0, slash + 1);
  // A part of the name at most, so that a long one still leaves room.
  const std::string name = (slash == std::string::npos ? finalPath : finalPath.substr(slash + 1)).substr(0, 200);
  return folder + "." + name + kWritingMark + std::string(kUniqueChars, 'X');
}

// The file open on fd is still the one under path (a clean-up may have
// removed it between its making and its lock).
bool StillNamed(int fd, const std::string& path) {
  struct stat held {};
  struct stat named {};
  return ::fstat(fd, &held) == 0 && held.st_nlink > 0 && ::lstat(path.c_str(), &named) == 0 &&
         named.st_dev == held.st_dev && named.st_ino == held.st_ino;
}

int LockFile(int fd, int how) {
  int result;
  do {
    result = ::flock(fd, how);
  } while (result != 0 && errno == EINTR);
  return result;
}

// The files this program is writing (by name): no clean-up it runs removes
// them, whether they are held or not.
std::mutex g_pendingMutex;
std::multiset<std::string> g_pending;

std::string NameOfPath(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsPending(const std::string& name) {
  std::lock_guard<std::mutex> guard(g_pendingMutex);
  return g_pending.count(name) != 0;
}

// The descriptors a process keeps as copies that hold files: a quarter of
// what it may open, so that holding never takes what writing needs.
std::atomic<long> g_heldCopies{0};

long HeldCopyLimit() {
  static const long limit = [] {
    struct rlimit files {};
    if (::getrlimit(RLIMIT_NOFILE, &files) != 0 || files.rlim_cur == RLIM_INFINITY) return 1024L;
    return static_cast<long>(files.rlim_cur / 4);
  }();
  return limit;
}

}  // namespace

void NoteFileBeingWritten(const std::string& path, bool writing) {
  std::lock_guard<std::mutex> guard(g_pendingMutex);
  if (writing) {
    g_pending.insert(NameOfPath(path));
  } else if (const auto it = g_pending.find(NameOfPath(path)); it != g_pending.end()) {
    g_pending.erase(it);
  }
}

int MakeHiddenFileBeside(const std::string& finalPath, std::string& path) {
  for (;;) {
    path = TempTemplateFor(finalPath);
    int made;
    do {
      made = ::mkostemp(path.data(), O_CLOEXEC);
    } while (made < 0 && errno == EINTR);
    if (made < 0) {
      path.clear();
      return made;
    }
    // Held before anything is written; a file system without locks keeps
    // it all the same, unheld.
    if (LockFile(made, LOCK_EX) != 0 || StillNamed(made, path)) return made;
    ::close(made);  // removed by a clean-up before it was held: another one
  }
}

bool IsHiddenOutputName(const std::string& name) {
  const size_t mark = name.rfind(kWritingMark);
  if (name.size() < 2 || name[0] != '.' || mark == std::string::npos || mark == 0) return false;
  const size_t unique = mark + sizeof kWritingMark - 1;
  if (name.size() - unique != kUniqueChars) return false;
  for (size_t i = unique; i < name.size(); ++i)
    if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
  return true;
}

void RemoveAbandonedHiddenFiles(const std::string& folder, const std::set<std::string>& spared) {
  const std::string base = folder.empty() ? "." : folder;
  DIR* dir = ::opendir(base.c_str());
  if (!dir) return;
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (IsHiddenOutputName(name) && !spared.count(name) && !IsPending(name)) names.push_back(name);
  }
  ::closedir(dir);
  for (const std::string& name : names) {
    const std::string path = base == "/" ? "/" + name : base + "/" + name;
    int fd;
    do {
      fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) continue;
    struct stat st {};
    // Held while removed, so that its writer, were it alive, could not have
    // it; a file no lock can be taken on is left.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && LockFile(fd, LOCK_EX | LOCK_NB) == 0 && StillNamed(fd, path))
      ::unlink(path.c_str());
    ::close(fd);
  }
}

CHiddenFileHold::CHiddenFileHold(CHiddenFileHold&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_bCounted(std::exchange(other.m_bCounted, false)) {}

CHiddenFileHold& CHiddenFileHold::operator=(CHiddenFileHold&& other) noexcept {
  if (this != &other) {
    Release();
    m_fd = std::exchange(other.m_fd, -1);
    m_bCounted = std::exchange(other.m_bCounted, false);
  }
  return *this;
}

CHiddenFileHold CHiddenFileHold::CopyOf(int fd) {
  CHiddenFileHold hold;
  if (fd < 0 || ++g_heldCopies > HeldCopyLimit()) {
    --g_heldCopies;
    return hold;
  }
  do {
    hold.m_fd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  } while (hold.m_fd < 0 && errno == EINTR);
  if (hold.m_fd < 0) {
    --g_heldCopies;
    return hold;
  }
  hold.m_bCounted = true;
  return hold;
}

void CHiddenFileHold::Release() {
  if (m_fd < 0) return;
  ::close(std::exchange(m_fd, -1));
  if (std::exchange(m_bCounted, false)) --g_heldCopies;
}
