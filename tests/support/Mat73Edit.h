#pragma once

#include <string>
#include <vector>

// Edits of a MAT 7.3 file (HDF5), made through the HDF5 library matio was
// linked with, that make a variable lead out of the file or elsewhere in it.
struct SMat73Edit {
  enum class EKind {
    eMove,          // link moves to target (a path in the file)
    eSoftLink,      // link becomes a soft link to target
    eExternalLink,  // link becomes a link to the object target of file
    eVirtual,       // link's dataset becomes a virtual one of doubles taking
                    // its values from the dataset target of file (same shape)
    eExternalData,  // link's dataset becomes one of doubles (same shape)
                    // whose values lie in file, from its first byte
    eBigEndian,     // link's dataset of doubles is stored big-endian, as a
                    // big-endian machine stores it (same shape and values)
  };
  EKind kind;
  std::string link;  // a path in the file: "data", "s/m"
  std::string target;
  std::string file;
};

// "" when every edit was made, in order; else what failed.
std::string EditMat73(const std::string& path, const std::vector<SMat73Edit>& edits);

// Rewrites the file in HDF5's latest format, as newer writers do: a group of
// more than a few links keeps them in dense storage (a heap and B-trees of
// their names). "" when done; else what failed.
std::string RewriteMat73Latest(const std::string& path);
