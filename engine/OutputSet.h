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
// The same without undoing anything first: the earlier set a naming looks
// for under the folder's lock, once it undid what a crash left
// (ReplaceOnCommit).
std::vector<std::string> ListOutputSet(const std::string& folder, const std::string& base, ESetNumbering numbering,
                                       const std::string& ext);

// The list file the writer engine writes beside its first data file: in its
// folder, "i" and the data file's name from its second character, ".lsx"
// for ".mpx", else ".lsm".
std::string ListFileOfDataFile(const std::string& dataFile);
