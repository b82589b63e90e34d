#include "platform/FileChecks.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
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

bool RemoveIncompleteOutput(const std::string& path) {
  if (path.empty()) return true;
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT;
  if (!S_ISREG(st.st_mode)) return false;
  return ::unlink(path.c_str()) == 0;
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
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd >= 0) {
    ::close(fd);
    ::unlink(path.c_str());
    return 0;
  }
  if (errno != EEXIST) return errno;
  fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return errno;
  return ::close(fd) == 0 ? 0 : errno;
}
