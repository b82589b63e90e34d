/*
 * Makes uniquely named files in the system temporary folder: MakeUniqueTempFile reserves an empty
 * file and closes it, and CTempFile writes text into one and removes it when it is replaced, on
 * Remove or on destruction.
 */
#include "platform/TempFile.h"

#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <utility>

std::string MakeUniqueTempFile(const std::string& prefix, const std::string& suffix) {
  std::error_code ec;
  std::filesystem::path dir = std::filesystem::temp_directory_path(ec);
  if (ec) dir = "/tmp";
  std::string tmpl = (dir / (prefix + "XXXXXX" + suffix)).string();
  // mkstemps replaces the six X's, which must stand just before the suffix of the given length,
  // and creates the file exclusively, so two callers never get the same name.
  int fd = mkstemps(tmpl.data(), static_cast<int>(suffix.size()));
  if (fd < 0) return std::string();
  close(fd);
  return tmpl;
}

CTempFile::CTempFile(CTempFile&& other) noexcept : m_sPath(std::exchange(other.m_sPath, {})) {}

bool CTempFile::Create(const std::string& prefix, const std::string& suffix, const std::string& text) {
  Remove();
  std::string path = MakeUniqueTempFile(prefix, suffix);
  if (path.empty()) return false;
  std::ofstream stream(path, std::ios::binary | std::ios::trunc);
  stream << text;
  stream.close();
  if (!stream) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
    return false;
  }
  m_sPath = std::move(path);
  return true;
}

void CTempFile::Remove() {
  if (m_sPath.empty()) return;
  std::error_code ec;
  std::filesystem::remove(m_sPath, ec);
  m_sPath.clear();
}
