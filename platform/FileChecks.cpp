#include "platform/FileChecks.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::string DescribeInputProblem(const std::string& path) {
  if (path.empty()) return "no file is named";
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return "the file does not exist";
    return std::strerror(errno);
  }
  if (S_ISDIR(st.st_mode)) return "it is a folder, not a file";
  if (!S_ISREG(st.st_mode)) return "it is not a regular file";
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::strerror(errno);
  ::close(fd);
  if (st.st_size == 0) return "the file is empty";
  return {};
}

bool DirectoryExists(const std::string& folder) {
  std::error_code ec;
  return !folder.empty() && std::filesystem::is_directory(folder, ec);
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
