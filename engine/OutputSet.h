#pragma once

#include <string>
#include <vector>

// Which file numbers a set of the writer's files has: none ("<base><ext>"),
// the numbered files of a split output ("<base>0001<ext>" and on, four
// digits or more), or either.
enum class ESetNumbering { eNone, eNumbered, eAny };

// The files the writer engine made earlier under an output name: "<base>"
// with the numbering and the extension ext, the Plexon files of the same
// names, and the list files of the set ("i" and the base's name from its
// second character, ".lsm", or ".lsx" for ".mpx"). Names compare without
// regard to case, as a question before a run finds them; other files under
// the name (base_old.map) are no part of the set. Full paths, sorted. A
// naming of a set in the folder that a crash cut short is undone first.
std::vector<std::string> FindOutputSet(const std::string& folder, const std::string& base, ESetNumbering numbering,
                                       const std::string& ext);

// Once a new set has its names, the files of the earlier set that it does
// not name again (kept: the new set's files, compared by file name) are
// removed, so that no mixed set remains. The files that could not be removed.
std::vector<std::string> RemoveReplacedFiles(const std::vector<std::string>& earlier,
                                             const std::vector<std::string>& kept);
