#pragma once

#include <string>

class CFilterFile;

// What a file source's failure status means for the recording it reads, in
// words, with the place where it was met when the file is open:
// "a record is damaged (near byte 1234)".
std::string DescribeSourceFailure(const CFilterFile& source, int status);
