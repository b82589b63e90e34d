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

// Writes big the MAT 5 file little (written by scipy, compressed or not) as
// a big-endian machine writes it: the header marked "MI", every tag and
// every number of more than one byte stored most significant byte first,
// compressed variables compressed again. Made by Python from the format's
// description alone. Empty when it worked, else what Python said.
std::string SaveBigEndianMat5(const std::string& little, const std::string& big);
