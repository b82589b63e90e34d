#pragma once

#include <string>

// Why a file named as an input cannot be read: "" when it is a readable,
// non-empty file; otherwise a short cause such as "the file does not exist".
std::string DescribeInputProblem(const std::string& path);

// Removes what a failed conversion left under an output's name. Only a
// regular file is removed (never a device, folder or the target of a link);
// true when nothing is left under the name or it was removed.
bool RemoveIncompleteOutput(const std::string& path);
