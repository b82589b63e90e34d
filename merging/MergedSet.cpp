/*
 * Lists, in one pass over the output folder, the files of an earlier merged set under a base name.
 * These are the data files, their .plx files and the set's list files, each matched by
 * IsNumberedName on lower-cased names.
 */
#include "merging/MergedSet.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "platform/Paths.h"

namespace {

// name is stem followed by the writer's file number (none, or four digits or
// more when limited) and ext; all lower case.
bool IsNumberedName(const std::string& name, const std::string& stem, bool limited, const std::string& ext) {
  // The length check comes first, so substr below never gets a negative length.
  if (name.size() < stem.size() + ext.size() || name.compare(0, stem.size(), stem) != 0 ||
      name.compare(name.size() - ext.size(), ext.size(), ext) != 0)
    return false;
  const std::string number = name.substr(stem.size(), name.size() - stem.size() - ext.size());
  if (number.empty()) return true;
  // With stem "merged" and ext ".map", "merged.map" always matches and "merged0001.map" only when
  // limited. "merged_old.map" never matches, since "_old" is not digits.
  return limited && number.size() >= 4 &&
         std::all_of(number.begin(), number.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

}  // namespace

std::vector<std::string> FindMergedSet(const std::string& folder, const std::string& base, bool limited,
                                       const std::string& ext) {
  std::vector<std::string> set;
  if (base.empty()) return set;
  const std::string stem = AsciiLower(base);
  const std::string dataExt = AsciiLower(ext);
  // base is non-empty here, so substr(1) is valid: "merged" gives list stem "ierged".
  const std::string listStem = "i" + stem.substr(1);
  const std::string listExt = dataExt == ".mpx" ? ".lsx" : ".lsm";
  std::error_code ec;
  // An unreadable folder gives an empty set.
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    std::error_code typeError;
    if (!entry.is_regular_file(typeError)) continue;
    const std::string name = AsciiLower(entry.path().filename().string());
    if (IsNumberedName(name, stem, limited, dataExt) || IsNumberedName(name, stem, limited, ".plx") ||
        IsNumberedName(name, listStem, limited, listExt))
      set.push_back(entry.path().string());
  }
  std::sort(set.begin(), set.end());
  return set;
}
