#pragma once

#include <string>

// Runs a few lines of Python with `m` bound to scipy's loadmat of path
// (struct_as_record, chars as strings) and returns what they print, or
// "error ..." when the file cannot be read.
std::string RunOnMat(const std::string& path, const std::string& code);
