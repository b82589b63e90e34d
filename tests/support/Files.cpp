/*
 * Reads and writes whole files in binary mode, so bytes pass unchanged and line endings are not
 * translated. Reading a file that cannot be opened yields empty contents, and write failures are
 * not reported to the caller.
 */
#include "tests/support/Files.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

std::string ReadFileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  // A file that cannot be opened gives an empty string.
  out << in.rdbuf();
  return out.str();
}

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // istreambuf_iterator copies every byte, including whitespace that formatted reads would skip.
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileText(const std::string& path, const std::string& text) {
  // trunc drops any earlier contents before writing.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::map<std::string, std::string> FolderContents(const std::string& folder) {
  std::map<std::string, std::string> contents;
  // Only the folder's own entries are read, not those of its subfolders; a missing folder makes
  // directory_iterator throw.
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    contents[entry.path().filename().string()] = ReadFileText(entry.path().string());
  return contents;
}

bool FileExists(const std::string& path) {
  std::error_code ec;
  // The error_code overload returns false on errors instead of throwing.
  return std::filesystem::exists(path, ec);
}

std::string ReproFixturePath(const std::string& name) {
  // Resolving against SORVALE_SOURCE_DIR finds fixtures in the source tree whatever the working
  // directory.
  return std::string(SORVALE_SOURCE_DIR) + "/tests/fixtures/repro/" + name;
}
