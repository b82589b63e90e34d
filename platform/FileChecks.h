#pragma once

#include <string>

// Why a file named as an input cannot be read: "" when it is a readable,
// non-empty file; otherwise a short cause such as "the file does not exist".
std::string DescribeInputProblem(const std::string& path);

// True for an existing folder.
bool DirectoryExists(const std::string& folder);

// True when a file can be created in the folder. The probe is a new file of
// a unique name, created exclusively and removed again, so no file of the
// user's is touched.
bool IsFolderWritable(const std::string& folder);

// Whether an output file can be created under the name: 0, or the errno of
// the failure. Nothing under the name changes: an existing file is opened for
// writing and left as it is (the output replaces it only when whole); for a
// new name a file of a unique name is made in the folder and removed again.
int ProbeOutputCreation(const std::string& path);
