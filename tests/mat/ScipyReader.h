#pragma once

#include <string>
#include <vector>

// Reads a .mat file with scipy (an independent reader) and describes each
// variable on one line, in file order:
//   name class=<class> shape=<shape> value=<contents>
// (scipy gives a char array the shape of its rows only.)
// Numbers are listed in column order ("float64[2, 3][1.0 2.0 ...]"), arrays
// of more than 16 elements as a summary ("[n=... first=... last=... sum=...]"),
// chars as text in column order, structures as their fields then
// "(field=value ...)" per element. A file scipy cannot read gives one line
// starting "error".
std::vector<std::string> DescribeWithScipy(const std::string& path);
