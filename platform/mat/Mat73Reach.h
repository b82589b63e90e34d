#pragma once

// Where the objects of a MAT 7.3 file (HDF5) lead. HDF5 follows a link into
// another file, and reads a dataset's data from other files (external
// storage, a virtual dataset), wherever the file says: a MAT file's arrays
// must lie in it, which is checked before any of them is read.

#include <string>
#include <vector>

#include "platform/mat/Hdf5Library.h"

namespace matlayer {

// "" when the link `name` of group leads to an object of the file: a hard
// link, a soft link along hard links of the file (the names of its path,
// from the root when it starts with '/', else from group), or a link that
// leads nowhere (opening it fails). A soft link's names go to target, when
// given, whether it leads anywhere or not. Else what it
// is, to follow the name of what holds it ("is a link to \"/x\" in the file
// other.mat").
std::string LinkLeavingFile(const SHdf5& h, hid_t group, const std::string& name,
                            std::vector<std::string>* target = nullptr);

// "" when the data of the dataset lie in the file; else where they lie
// ("keeps its data in the file /etc/passwd"), to follow its name.
std::string DataLeavingFile(const SHdf5& h, hid_t dataset);

}  // namespace matlayer
