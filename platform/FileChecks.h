#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Why a text cannot name a file at all: it holds a NUL byte (which would cut
// it short into another path), or it is longer than the system's longest
// path. "" when it can.
std::string PathTextProblem(std::string_view path);

// Why a file named as an input cannot be read: "" when it is a readable,
// non-empty file; otherwise a short cause such as "the file does not exist".
std::string DescribeInputProblem(const std::string& path);

// Opens an input file for reading. Only a regular file is opened: a folder,
// FIFO or device is refused before its open can block or its reading never
// end. The descriptor (the caller closes it) and the file's size, or -1 with
// the cause in DescribeInputProblem's words.
int OpenRegularFileForReading(const std::string& path, std::string& problem, int64_t& size);

// Reads the first bytes of an input file (up to count; got says how many),
// opened as OpenRegularFileForReading opens it: "" when they were read, else
// the cause in DescribeInputProblem's words.
std::string ReadFileHead(const std::string& path, void* data, size_t count, size_t& got);

// Why more cannot be written to a file of ours now, for a writer that did
// not tell why its writes failed: a block is written at the file's end and
// synced, then taken off again. 0 when that works (the disk tells no cause),
// else the errno of the failure.
int WriteFailureAtEnd(const std::string& path);

// True for an existing folder.
bool DirectoryExists(const std::string& folder);

// Why a path named as a folder is none: "" for a folder; else "does not
// exist", "is a file, not a folder" (or another kind of file) or "cannot be
// reached: <cause>".
std::string FolderProblem(const std::string& folder);

// True when a file can be created in the folder. The probe is a new file of
// a unique name, created exclusively and removed again, so no file of the
// user's is touched.
bool IsFolderWritable(const std::string& folder);

// Whether an output file can be created under the name: 0, or the errno of
// the failure. Nothing under the name changes: an existing file is opened for
// writing and left as it is (the output replaces it only when whole); for a
// new name a file of a unique name is made in the folder and removed again.
int ProbeOutputCreation(const std::string& path);
