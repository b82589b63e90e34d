#pragma once

#include <string>
#include <utility>
#include <vector>

// Writes MAT files with scipy (an independent writer), all in one run of
// Python: each entry is a path and a Python dict expression of its
// variables, which may use np (numpy), optionally followed by further
// arguments of savemat (", format='4'"). Empty when it worked, else what
// Python said.
std::string SaveMatsWithScipy(const std::vector<std::pair<std::string, std::string>>& files);
inline std::string SaveMatWithScipy(const std::string& path, const std::string& variables) {
  return SaveMatsWithScipy({{path, variables}});
}
