#pragma once

#include <string>
#include <vector>

// Runs a few lines of Python with `m` bound to scipy's loadmat of path
// (struct_as_record, chars as strings) and returns what they print, or
// "error ..." when the file cannot be read or the lines fail.
std::string RunOnMat(const std::string& path, const std::string& code);

// The same for each file, all read by one Python process: what the lines
// print for each, in the order of paths.
std::vector<std::string> RunOnEachMat(const std::vector<std::string>& paths, const std::string& code);
