/*
 * Writes a file under a hidden name beside its final one and renames it over the final name only
 * on Commit. Readers of the final name therefore see either the old file or the whole new one.
 * Begin makes the hidden file, or opens a device or pipe directly; SyncData and SyncDataOnce flush
 * its data; Commit renames it; Abandon removes it; TookItsName lets go of a file that a set naming
 * has already renamed. Each hidden file is registered with NoteFileBeingWritten while it exists.
 */
#include "platform/StagedOutput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "platform/BinaryFile.h"
#include "platform/SetNaming.h"

namespace {

// The process's umask, read without changing it (umask() would race with
// other threads creating files).
mode_t CurrentUmask() {
  // 022 is used when /proc cannot be read or has no Umask line; the kernel prints the mask in
  // octal, hence %o.
  mode_t value = 022;
  if (std::FILE* status = std::fopen("/proc/self/status", "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, status)) {
      unsigned octal = 0;
      if (std::sscanf(line, "Umask: %o", &octal) == 1) {
        value = static_cast<mode_t>(octal);
        break;
      }
    }
    std::fclose(status);
  }
  return value;
}

// The folder holding path ("." for a bare name).
std::string FolderHolding(const std::string& path) {
  const size_t slash = path.rfind('/');
  // "a/b.txt" gives "a", "/b.txt" gives "/", and "b.txt" gives ".".
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

// The moved-from object keeps no hidden path and no direct flag, so a later Abandon on it removes
// nothing.
CStagedOutput::CStagedOutput(CStagedOutput&& other) noexcept
    : m_sFinalPath(std::move(other.m_sFinalPath)),
      m_sTempPath(std::exchange(other.m_sTempPath, {})),
      m_hold(std::move(other.m_hold)),
      m_bDirect(std::exchange(other.m_bDirect, false)),
      m_bDataSynced(std::exchange(other.m_bDataSynced, false)) {}

CStagedOutput& CStagedOutput::operator=(CStagedOutput&& other) noexcept {
  if (this != &other) {
    // Any file this object was staging is removed before it takes over the other's.
    Abandon();
    m_sFinalPath = std::move(other.m_sFinalPath);
    m_sTempPath = std::exchange(other.m_sTempPath, {});
    m_hold = std::move(other.m_hold);
    m_bDirect = std::exchange(other.m_bDirect, false);
    m_bDataSynced = std::exchange(other.m_bDataSynced, false);
  }
  return *this;
}

EFileCause CStagedOutput::Begin(const std::string& finalPath, int& fd) {
  Abandon();
  fd = -1;
  // A trailing slash names a folder, not a file.
  if (finalPath.empty() || finalPath.back() == '/') return eCauseBadPath;
  struct stat existing {};
  const bool exists = ::stat(finalPath.c_str(), &existing) == 0;
  if (exists && (S_ISCHR(existing.st_mode) || S_ISFIFO(existing.st_mode))) {
    // A device or pipe holds no file to replace: it is written directly.
    do {
      fd = ::open(finalPath.c_str(), O_RDWR | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return FileCauseFromErrno(errno);
    m_sFinalPath = finalPath;
    m_bDirect = true;
    return eCauseNone;
  }
  if (exists && S_ISDIR(existing.st_mode)) return eCauseFolderInTheWay;
  if (exists && !S_ISREG(existing.st_mode)) return eCauseAccessDenied;
  // A final name that exists but cannot be written stays as it is.
  if (exists && ::access(finalPath.c_str(), W_OK) != 0) return FileCauseFromErrno(errno);

  // Whatever interrupted namings left in this folder is put back before a new hidden file is made
  // there.
  RecoverFolderOnce(FolderHolding(finalPath));
  std::string temp;
  const int made = MakeHiddenFileBeside(finalPath, temp);
  if (made < 0) return FileCauseFromErrno(errno);
  // A replaced file keeps its permission bits; a new one gets 0666 less the umask, so umask 022
  // gives 0644.
  const mode_t mode = exists ? (existing.st_mode & 07777) : (0666 & ~CurrentUmask());
  ::fchmod(made, mode);
  fd = made;
  m_sFinalPath = finalPath;
  m_sTempPath = std::move(temp);
  m_hold = CHiddenFileHold::CopyOf(made);
  NoteFileBeingWritten(m_sTempPath, true);
  return eCauseNone;
}

EFileCause CStagedOutput::Begin(const std::string& finalPath) {
  int fd = -1;
  const EFileCause cause = Begin(finalPath, fd);
  // Only the descriptor is closed; the hidden file stays staged for Commit or Abandon.
  if (fd >= 0) ::close(fd);
  return cause;
}

EFileCause CStagedOutput::SyncData(int fd) {
  if (m_bDirect || m_sTempPath.empty()) return eCauseNone;
  const EFileCause cause = SyncFileData(fd);
  // A recorded success lets SyncDataOnce, and so Commit, skip a second flush.
  m_bDataSynced = cause == eCauseNone;
  return cause;
}

EFileCause CStagedOutput::SyncDataOnce() {
  if (m_bDirect || m_sTempPath.empty()) return eCauseNone;
  if (m_bDataSynced) return eCauseNone;
  const EFileCause cause = SyncFileDataAt(m_sTempPath);
  m_bDataSynced = cause == eCauseNone;
  return cause;
}

EFileCause CStagedOutput::Commit(EFolderSync folder) {
  m_eFolderSyncFailure = eCauseNone;
  // A direct output has no hidden file, so committing it only clears the flag.
  if (std::exchange(m_bDirect, false)) return eCauseNone;
  if (m_sTempPath.empty()) return eCauseInvalidFile;
  EFileCause cause = SyncDataOnce();
  // After this point the file is either renamed or abandoned, so the flag no longer covers any
  // staged data.
  m_bDataSynced = false;
  if (cause == eCauseNone && ::rename(m_sTempPath.c_str(), m_sFinalPath.c_str()) != 0)
    cause = errno != 0 ? FileCauseFromErrno(errno) : eCauseGeneric;
  if (cause != eCauseNone) {
    // A failed sync or rename removes the hidden file and leaves any earlier file under the final
    // name as it was.
    Abandon();
    return cause;
  }
  NoteFileBeingWritten(m_sTempPath, false);
  m_sTempPath.clear();
  m_hold.Release();
  // The rename already stands here; eCauseFolderNotSynced tells the caller the name is taken but
  // may not survive a crash.
  if (folder == EFolderSync::eNow) m_eFolderSyncFailure = SyncFolderOf(m_sFinalPath);
  return m_eFolderSyncFailure == eCauseNone ? eCauseNone : eCauseFolderNotSynced;
}

void CStagedOutput::TookItsName() {
  // Unlike Abandon, nothing is unlinked, since the file now lives under its final name.
  if (!m_sTempPath.empty()) NoteFileBeingWritten(m_sTempPath, false);
  m_sTempPath.clear();
  m_bDataSynced = false;
  m_hold.Release();
}

void CStagedOutput::Abandon() {
  m_bDirect = false;
  m_bDataSynced = false;
  if (!m_sTempPath.empty()) {
    ::unlink(m_sTempPath.c_str());
    NoteFileBeingWritten(m_sTempPath, false);
  }
  m_sTempPath.clear();
  m_hold.Release();
}

namespace {

// A sync the file system cannot do (no such call for it) is no failure.
EFileCause SyncCause(int result) {
  if (result == 0 || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) return eCauseNone;
  return errno != 0 ? FileCauseFromErrno(errno) : eCauseGeneric;
}

EFileCause SyncOpened(const char* path, int flags, int (*sync)(int)) {
  int fd;
  do {
    fd = ::open(path, flags | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return FileCauseFromErrno(errno);
  int result;
  do {
    result = sync(fd);
  } while (result != 0 && errno == EINTR);
  const EFileCause cause = SyncCause(result);
  ::close(fd);
  return cause;
}

}  // namespace

EFileCause SyncFileData(int fd) {
  int result;
  do {
    result = ::fdatasync(fd);
  } while (result != 0 && errno == EINTR);
  return SyncCause(result);
}

EFileCause SyncFileDataAt(const std::string& path) { return SyncOpened(path.c_str(), O_RDONLY, ::fdatasync); }

EFileCause SyncFolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  // Folders get fsync rather than fdatasync so that their entries, such as a new name, reach the
  // disk.
  return SyncOpened(folder.c_str(), O_RDONLY | O_DIRECTORY, ::fsync);
}

EFileCause RenameDurably(const std::string& from, const std::string& to) {
  // The data is flushed before the rename so that the new name never points at unwritten contents
  // after a crash.
  if (const EFileCause cause = SyncFileDataAt(from); cause != eCauseNone) return cause;
  if (::rename(from.c_str(), to.c_str()) != 0) return errno != 0 ? FileCauseFromErrno(errno) : eCauseGeneric;
  // As in Commit, a failed folder sync still means the rename was done, only not made durable.
  return SyncFolderOf(to) == eCauseNone ? eCauseNone : eCauseFolderNotSynced;
}

EFileCause WriteWholeTextFile(const std::string& path, const std::string& text, EFileCause* folderFailure) {
  CBinaryFile file;
  EFileCause cause = file.Open(path, CBinaryFile::eCreate);
  if (cause == eCauseNone) cause = file.Write(text.data(), text.size());
  if (cause != eCauseNone) {
    file.Abandon();
    return cause;
  }
  cause = file.Close();
  // The folder sync cause is handed out only when the close reached that failure; otherwise
  // folderFailure is left untouched.
  if (cause == eCauseFolderNotSynced && folderFailure) *folderFailure = file.FolderSyncFailure();
  return cause;
}
