#include "platform/TempFile.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <unistd.h>

std::string MakeUniqueTempFile(const std::string& prefix, const std::string& suffix) {
  std::error_code ec;
  std::filesystem::path dir = std::filesystem::temp_directory_path(ec);
  if (ec) dir = "/tmp";
  std::string tmpl = (dir / (prefix + "XXXXXX" + suffix)).string();
  int fd = mkstemps(tmpl.data(), static_cast<int>(suffix.size()));
  if (fd < 0) return std::string();
  close(fd);
  return tmpl;
}
