/*
 * Creates a uniquely named empty file through mkstemps and returns its path, closing the
 * descriptor so only the name is kept.
 */
#include "velloc/TempFileName.h"

#include <cstdlib>
#include <unistd.h>

namespace velloc {

std::string MakeTempFileName(const std::string& folder, const std::string& prefix) {
  static const std::string kSuffix = ".tmp";
  std::string pre = prefix.substr(0, 3);
  if (folder.empty() || pre.find('/') != std::string::npos) return std::string();
  std::string path = folder;
  if (path.back() != '/') path += '/';
  path += pre + "XXXXXX" + kSuffix;
  // The suffix length tells mkstemps to keep ".tmp" and replace only the six X characters before
  // it.
  int fd = mkstemps(path.data(), static_cast<int>(kSuffix.size()));
  if (fd < 0) return std::string();
  close(fd);
  return path;
}

}  // namespace velloc
