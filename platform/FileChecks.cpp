#include "platform/FileChecks.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/FileCause.h"

std::string PathTextProblem(std::string_view path) {
  if (path.find('\0') != std::string_view::npos) return "the path holds a NUL byte, which no file name can hold";
  if (path.size() >= PATH_MAX)
    return "the path is longer than the system allows (" + std::to_string(PATH_MAX - 1) + " bytes)";
  return {};
}

int OpenRegularFileForReading(const std::string& path, std::string& problem, int64_t& size) {
  problem.clear();
  size = 0;
  if (path.empty()) {
    problem = "no file is named";
    return -1;
  }
  if (problem = PathTextProblem(path); !problem.empty()) return -1;
  // The kind is looked at before the open (a device is never opened), and
  // again on what was opened (it may have been replaced in between); the
  // open itself does not wait for a FIFO's writer.
  auto kindProblem = [](const struct stat& st) -> const char* {
    if (S_ISDIR(st.st_mode)) return "it is a folder, not a file";
    if (!S_ISREG(st.st_mode)) return "it is not a regular file";
    return nullptr;
  };
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    problem = errno == ENOENT ? "the file does not exist" : std::strerror(errno);
    return -1;
  }
  if (const char* kind = kindProblem(st)) {
    problem = kind;
    return -1;
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    problem = std::strerror(errno);
    return -1;
  }
  const char* kind = ::fstat(fd, &st) != 0 ? std::strerror(errno) : kindProblem(st);
  if (kind) {
    problem = kind;
    ::close(fd);
    return -1;
  }
  // Reads of a regular file never wait; later reads go on without the flag.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  size = static_cast<int64_t>(st.st_size);
  return fd;
}

std::string DescribeInputProblem(const std::string& path) {
  std::string problem;
  int64_t size = 0;
  const int fd = OpenRegularFileForReading(path, problem, size);
  if (fd < 0) return problem;
  ::close(fd);
  if (size == 0) return "the file is empty";
  return {};
}

std::string ReadFileHead(const std::string& path, void* data, size_t count, size_t& got) {
  got = 0;
  std::string problem;
  int64_t size = 0;
  const int fd = OpenRegularFileForReading(path, problem, size);
  if (fd < 0) return problem;
  while (got < count) {
    const ssize_t n = ::pread(fd, static_cast<char*>(data) + got, count - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) problem = std::strerror(errno);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  return problem;
}

int WriteFailureAtEnd(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno;
  struct stat st;
  const int statErr = ::fstat(fd, &st) != 0 ? errno : !S_ISREG(st.st_mode) ? EINVAL : 0;
  if (statErr != 0) {
    ::close(fd);
    return statErr;
  }
  // Larger than a block, so that it needs room the file does not hold yet.
  static const char kBlock[64 * 1024] = {};
  int err = 0;
  for (size_t done = 0; done < sizeof kBlock && err == 0;) {
    const ssize_t n = ::pwrite(fd, kBlock + done, sizeof kBlock - done, st.st_size + static_cast<off_t>(done));
    if (n > 0) done += static_cast<size_t>(n);
    else if (n == 0) err = ENOSPC;
    else if (errno != EINTR) err = errno;
  }
  if (err == 0 && ::fdatasync(fd) != 0) err = errno;
  if (::ftruncate(fd, st.st_size) != 0 && err == 0) err = errno;
  ::close(fd);
  return err;
}

bool DirectoryExists(const std::string& folder) {
  std::error_code ec;
  return !folder.empty() && std::filesystem::is_directory(folder, ec);
}

std::string FolderProblem(const std::string& folder) {
  struct stat st {};
  if (!folder.empty() && ::stat(folder.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return "";
    return S_ISREG(st.st_mode) ? "is a file, not a folder" : "is not a folder";
  }
  if (folder.empty() || errno == ENOENT) return "does not exist";
  return "cannot be reached: " + FileCauseClause(FileCauseFromErrno(errno));
}

bool IsFolderWritable(const std::string& folder) {
  if (folder.empty()) return false;
  std::string probe = folder;
  if (probe.back() != '/') probe += '/';
  probe += ".sorvale-write-test-XXXXXX";
  const int fd = ::mkstemp(probe.data());
  if (fd < 0) return false;
  ::close(fd);
  ::unlink(probe.c_str());
  return true;
}

int ProbeOutputCreation(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    if (errno != ENOENT) return errno;
    // Nothing under the name: a file of a unique name, made and removed
    // again in the folder, tells whether the output can be made. The name
    // itself is never touched, so nobody sees an empty file there.
    std::string probe = folder + "/.sorvale-probe-XXXXXX";
    const int fd = ::mkostemp(probe.data(), O_CLOEXEC);
    if (fd < 0) return errno;
    ::close(fd);
    ::unlink(probe.c_str());
    return 0;
  }
  if (S_ISDIR(st.st_mode)) return EISDIR;
  // An existing file is replaced whole when the output is done: it stays as
  // it is until then.
  const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno;
  if (::close(fd) != 0) return errno;
  if (!S_ISREG(st.st_mode)) return 0;  // a device is written in place
  // The new file is made beside it before it takes the name.
  return ::access(folder.c_str(), W_OK | X_OK) == 0 ? 0 : errno;
}
