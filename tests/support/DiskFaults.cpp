/*
 * Names each disk fault for test output, checks text for any of several words regardless of case,
 * and snapshots a folder as a map from names to contents.
 */
#include "tests/support/DiskFaults.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "tests/support/Files.h"

const char* DiskFaultName(EDiskFault fault) {
  switch (fault) {
    case EDiskFault::eFullDisk: return "full disk";
    case EDiskFault::eReadOnly: return "read-only";
    case EDiskFault::eFolderInTheWay: return "folder in the way";
    case EDiskFault::eIoError: return "I/O error";
  }
  // Reached only for a value outside the four enumerators.
  return "";
}

bool HoldsAnyWord(const std::string& text, const std::vector<std::string>& words) {
  auto lower = [](std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
  };
  // Both sides are lowered, so "Disk FULL" matches "full"; an empty word list gives false.
  return std::any_of(words.begin(), words.end(),
                     [&](const std::string& word) { return lower(text).find(lower(word)) != std::string::npos; });
}

std::map<std::string, std::string> FolderFiles(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    files[entry.path().filename().string()] = entry.is_regular_file() ? ReadFileText(entry.path().string()) : "/";
  return files;
}
