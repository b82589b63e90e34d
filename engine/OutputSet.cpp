#include "engine/OutputSet.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "platform/Paths.h"
#include "platform/SetNaming.h"

namespace {

// name is stem followed by a file number the numbering allows and ext; all
// lower case.
bool IsNumberedName(const std::string& name, const std::string& stem, ESetNumbering numbering,
                    const std::string& ext) {
  if (name.size() < stem.size() + ext.size() || name.compare(0, stem.size(), stem) != 0 ||
      name.compare(name.size() - ext.size(), ext.size(), ext) != 0)
    return false;
  const std::string number = name.substr(stem.size(), name.size() - stem.size() - ext.size());
  if (number.empty()) return numbering != ESetNumbering::eNumbered;
  return numbering != ESetNumbering::eNone && number.size() >= 4 &&
         std::all_of(number.begin(), number.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

// The list file's name of a data file's base name and extension (the engine
// sits below the formats table: these extensions, and the Plexon slot's
// below, are its own).
std::string ListStem(const std::string& base) { return "i" + (base.size() > 1 ? base.substr(1) : std::string()); }
const char* ListExtension(const std::string& dataExt) { return dataExt == ".mpx" ? ".lsx" : ".lsm"; }

}  // namespace

std::string ListFileOfDataFile(const std::string& dataFile) {
  const size_t slash = dataFile.find_last_of("/\\");
  const size_t baseStart = slash == std::string::npos ? 0 : slash + 1;
  std::string base = dataFile.substr(baseStart);
  std::string extension;
  if (const size_t dot = base.find_last_of('.'); dot != std::string::npos) {
    extension = base.substr(dot);
    base.erase(dot);
  }
  return dataFile.substr(0, baseStart) + ListStem(base) + ListExtension(extension);
}

std::vector<std::string> FindOutputSet(const std::string& folder, const std::string& base, ESetNumbering numbering,
                                       const std::string& ext) {
  if (base.empty()) return {};
  // A set a crash left halfway named is the earlier set again first.
  RecoverInterruptedNamings(folder);
  return ListOutputSet(folder, base, numbering, ext);
}

std::vector<std::string> ListOutputSet(const std::string& folder, const std::string& base, ESetNumbering numbering,
                                       const std::string& ext) {
  std::vector<std::string> set;
  if (base.empty()) return set;
  const std::string stem = AsciiLower(base);
  const std::string dataExt = AsciiLower(ext);
  const std::string listStem = ListStem(stem);
  const std::string listExt = ListExtension(dataExt);
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    std::error_code typeError;
    if (!entry.is_regular_file(typeError)) continue;
    const std::string name = AsciiLower(entry.path().filename().string());
    if (IsNumberedName(name, stem, numbering, dataExt) || IsNumberedName(name, stem, numbering, ".plx") ||
        IsNumberedName(name, listStem, numbering, listExt))
      set.push_back(entry.path().string());
  }
  std::sort(set.begin(), set.end());
  return set;
}
