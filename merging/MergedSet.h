#pragma once

#include <string>
#include <vector>

// The files of a merged recording written earlier under an output name, as
// the writer names them: "<base><ext>", and when the files are split
// (limited) also "<base>0001<ext>" and on; with their Plexon files and the
// list files of the set ("i" and the base's name from its second character,
// ".lsm", or ".lsx" for ".mpx"). Names compare without regard to case, as the
// question before a run finds them; other files under the name (merged_old.map)
// are no part of the set. Full paths, sorted.
std::vector<std::string> FindMergedSet(const std::string& folder, const std::string& base, bool limited,
                                       const std::string& ext);
