#pragma once

// List files (.lsm for .map files, .lsx for .mpx files): plain text, one map
// file per line. Lines may end in "\r\n" or "\n"; the last line may have no
// line end. A line longer than kMaxListLineLength characters is refused.

#include <cstddef>
#include <string>
#include <vector>

constexpr size_t kMaxListLineLength = 259;

enum class EListFileStatus { eOk, eCannotOpen, eLineTooLong, eReadError };

struct SListFile {
  EListFileStatus status = EListFileStatus::eOk;
  std::vector<std::string> entries;  // the lines as written; empty lines are left out
  size_t badLine = 0;                // line number (from 1) of an over-long line
};

SListFile ReadListFile(const std::string& path);

// Where a list entry is opened: its file name and extension (either '/' or
// '\' separates folders, so Windows paths work) in the list file's own
// folder, found ignoring case when it is not there as written.
std::string ListEntryInListFolder(const std::string& listPath, const std::string& entry);

// True for ".lsm" and ".lsx" (any case).
bool IsListFilePath(const std::string& path);
