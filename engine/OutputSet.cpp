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

}  // namespace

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
  const std::string listStem = "i" + stem.substr(1);
  const std::string listExt = dataExt == ".mpx" ? ".lsx" : ".lsm";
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
