/*
 * Wraps a POSIX descriptor. eCreate goes through CStagedOutput: writes are counted, and every 8
 * MiB a CBackgroundSync is asked to sync the temporary file. Closing runs CloseDescriptor, which
 * ends the background sync, picks the first failure, syncs the data and closes, then Commits the
 * output or Abandons it. The first failed write is kept, so the close reports it even when later
 * calls succeeded.
 */
#include "platform/BinaryFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <cerrno>
#include <utility>

namespace {

// Bytes of a created file written between two background syncs.
constexpr size_t kBackgroundSyncBytes = size_t(8) << 20;

// Reads until count bytes are in or the file ends; readCall(to, bytes, done)
// makes one system call.
template <typename ReadCall>
EFileCause ReadFully(int fd, void* data, size_t count, size_t& got, ReadCall readCall) {
  // got counts bytes read even when a later call fails; EINTR is retried, and a read of 0 ends the
  // loop at the end of the file.
  got = 0;
  if (fd < 0) return eCauseInvalidFile;
  char* p = static_cast<char*>(data);
  while (got < count) {
    // done is passed so a positional read can advance its offset.
    ssize_t n = readCall(p + got, count - got, got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return FileCauseFromErrno(errno);
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return eCauseNone;
}

}  // namespace

CBinaryFile::~CBinaryFile() {
  // A created file still pending is removed, never given its path.
  if (m_staged.IsPending())
    Abandon();
  else
    Close();
}

EFileCause CBinaryFile::Open(const std::string& path, EMode mode) {
  if (m_staged.IsPending())
    Abandon();
  else
    Close();
  // The failure kept is per file, so a new open starts clean.
  m_writeFailure = eCauseNone;
  if (mode == eCreate) {
    int fd = -1;
    // Begin gives the descriptor of the temporary file the output is written under.
    const EFileCause cause = m_staged.Begin(path, fd);
    if (cause != eCauseNone) return cause;
    m_fd = fd;
    m_path = path;
    return eCauseNone;
  }
  // O_CLOEXEC keeps the descriptor out of child processes.
  int flags = O_CLOEXEC;
  switch (mode) {
    case eRead:
      flags |= O_RDONLY;
      break;
    case eReadWrite:
      flags |= O_RDWR;
      break;
    case eCreate:
      break;
    case eAppend:
      // Mode 0666 (less the umask) applies only when eAppend creates the file.
      flags |= O_WRONLY | O_CREAT | O_APPEND;
      break;
  }
  int fd;
  do {
    fd = ::open(path.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return FileCauseFromErrno(errno);
  struct stat st;
  // A directory can be opened read-only; it is refused here as access denied.
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    return eCauseAccessDenied;
  }
  m_fd = fd;
  m_path = path;
  return eCauseNone;
}

EFileCause CBinaryFile::EndBackgroundSync() {
  // The counter restarts whether or not a thread existed.
  m_nNotSynced = 0;
  if (!m_sync) return eCauseNone;
  const EFileCause cause = m_sync->Finish();
  m_sync.reset();
  return cause;
}

void CBinaryFile::SyncInBackground() {
  // Only a pending created output that is not IsDirect is synced this way.
  if (m_fd < 0 || !m_staged.IsPending() || m_staged.IsDirect()) return;
  m_nNotSynced = 0;
  // Made on the first call and reused after.
  if (!m_sync) m_sync = std::make_unique<CBackgroundSync>(m_fd);
  m_sync->Request();
}

EFileCause CBinaryFile::CloseDescriptor() {
  const EFileCause backgroundCause = EndBackgroundSync();
  // m_fd is -1 before the close, so no later call touches the descriptor, even when the close
  // fails.
  const int fd = std::exchange(m_fd, -1);
  // A failed write outranks a background sync failure, which outranks the data sync and then the
  // close: a file with a disk-full write and a failed background sync reports disk full.
  EFileCause cause = m_writeFailure != eCauseNone ? m_writeFailure : backgroundCause;
  // An output's data go to the disk before anything can give it its name.
  if (cause == eCauseNone && m_staged.IsPending()) cause = m_staged.SyncData(fd);
  // An interrupted close is not counted as a failure.
  if (::close(fd) != 0 && errno != EINTR && cause == eCauseNone) cause = FileCauseFromErrno(errno);
  return cause;
}

EFileCause CBinaryFile::Close() {
  if (m_fd < 0) return eCauseNone;
  const EFileCause cause = CloseDescriptor();
  // A file opened in place returns the close's cause; only a created file is committed or removed.
  if (!m_staged.IsPending()) return cause;
  if (cause != eCauseNone) {
    m_staged.Abandon();
    return cause;
  }
  return m_staged.Commit();
}

EFileCause CBinaryFile::CloseStaged(CStagedOutput& staged) {
  if (m_fd < 0) return eCauseNone;
  const EFileCause cause = CloseDescriptor();
  if (!m_staged.IsPending()) return cause;
  if (cause != eCauseNone) {
    m_staged.Abandon();
    return cause;
  }
  // staged takes over the temporary file, so its Commit can name it later.
  staged = std::move(m_staged);
  return eCauseNone;
}

void CBinaryFile::Abandon() {
  EndBackgroundSync();
  // Failures are ignored: the file is being discarded.
  if (m_fd >= 0) ::close(std::exchange(m_fd, -1));
  m_staged.Abandon();
}

EFileCause CBinaryFile::CloseToRead() {
  if (m_fd < 0) return eCauseInvalidFile;
  int kept;
  do {
    // The duplicate is made before Close, so it keeps reading what was written whatever later
    // takes the name; if it cannot be made, the file is abandoned.
    kept = ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0);
  } while (kept < 0 && errno == EINTR);
  if (kept < 0) {
    const EFileCause cause = FileCauseFromErrno(errno);
    Abandon();
    return cause;
  }
  const EFileCause cause = Close();
  if (cause != eCauseNone) {
    ::close(kept);
    return cause;
  }
  m_fd = kept;
  // Reading starts from the file's start through the kept descriptor.
  return Seek(0, eBegin);
}

EFileCause CBinaryFile::Read(void* data, size_t count, size_t& got) {
  // Each read moves the file position.
  return ReadFully(m_fd, data, count, got, [this](char* to, size_t bytes, size_t) { return ::read(m_fd, to, bytes); });
}

EFileCause CBinaryFile::ReadAt(int64_t offset, void* data, size_t count, size_t& got) {
  // A negative offset is refused only on an open file; a closed one gets eCauseInvalidFile from
  // ReadFully.
  if (m_fd >= 0 && offset < 0) {
    got = 0;
    return eCauseBadSeek;
  }
  return ReadFully(m_fd, data, count, got, [this, offset](char* to, size_t bytes, size_t done) {
    // The offset moves with each partial read: offset 100 and 40 bytes already read make the next
    // pread start at 140.
    return ::pread(m_fd, to, bytes, static_cast<off_t>(offset + static_cast<int64_t>(done)));
  });
}

EFileCause CBinaryFile::Write(const void* data, size_t count) {
  if (m_fd < 0) return eCauseInvalidFile;
  const char* p = static_cast<const char*>(data);
  size_t done = 0;
  while (done < count) {
    ssize_t n = ::write(m_fd, p + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return KeepWriteFailure(FileCauseFromErrno(errno));
    }
    // A write that takes no bytes counts as a full disk.
    if (n == 0) return KeepWriteFailure(eCauseDiskFull);
    done += static_cast<size_t>(n);
  }
  // Writes of 3 MiB each: the third brings the count to 9 MiB, at least 8, so a sync is requested
  // and the count restarts.
  m_nNotSynced += count;
  if (m_nNotSynced >= kBackgroundSyncBytes) SyncInBackground();
  return eCauseNone;
}

EFileCause CBinaryFile::Seek(int64_t offset, EOrigin origin) {
  if (m_fd < 0) return eCauseInvalidFile;
  int whence = origin == eBegin ? SEEK_SET : origin == eCurrent ? SEEK_CUR : SEEK_END;
  if (::lseek(m_fd, static_cast<off_t>(offset), whence) < 0) return eCauseBadSeek;
  return eCauseNone;
}

EFileCause CBinaryFile::Position(int64_t& position) const {
  position = 0;
  if (m_fd < 0) return eCauseInvalidFile;
  off_t at = ::lseek(m_fd, 0, SEEK_CUR);
  if (at < 0) return eCauseBadSeek;
  position = at;
  return eCauseNone;
}

EFileCause CBinaryFile::Length(int64_t& length) const {
  length = 0;
  if (m_fd < 0) return eCauseInvalidFile;
  struct stat st;
  if (fstat(m_fd, &st) != 0) return FileCauseFromErrno(errno);
  length = st.st_size;
  return eCauseNone;
}

bool GetFreeDiskSpace(const std::string& path, uint64_t& freeBytes, uint64_t& totalBytes) {
  freeBytes = totalBytes = 0;
  struct statvfs st;
  if (statvfs(path.empty() ? "." : path.c_str(), &st) != 0) return false;
  // Block counts times the fragment size; an empty path is measured at the current folder.
  freeBytes = static_cast<uint64_t>(st.f_bavail) * st.f_frsize;
  totalBytes = static_cast<uint64_t>(st.f_blocks) * st.f_frsize;
  return true;
}
