#pragma once

// List files (.lsm for .map files, .lsx for .mpx files): plain text, one map
// file per line. Lines may end in "\r\n" or "\n"; the last line may have no
// line end. A line is a path as long as the system allows; a line that can
// name no file (one holding a NUL byte, or longer than the system's longest
// path) is refused with its cause, never cut into another path.

#include <climits>
#include <cstddef>
#include <string>
#include <vector>

// The longest line that can be a path: the system's longest path.
constexpr size_t kMaxListLineLength = PATH_MAX - 1;

enum class EListFileStatus { eOk, eCannotOpen, eReadError };

// Where reading a list ends: at its end, or at its first empty line as well.
enum class EListEnd { eAtTheEnd, eAtFirstEmptyLine };

// A line of the list that can name no file.
struct SRefusedListLine {
  std::string shown;    // the line as it can be shown (a NUL as "\0", a long line cut short with "...")
  size_t line = 0;      // its number, from 1
  std::string problem;  // why, naming the line and the list
  std::string cause;    // why, alone
};

struct SListFile {
  EListFileStatus status = EListFileStatus::eOk;
  // Why the list could not be read (to its end): "" when it was.
  std::string problem;
  std::vector<std::string> entries;       // the lines as written; empty lines are left out
  std::vector<size_t> entryLines;         // the number of each entry's line, from 1
  std::vector<SRefusedListLine> refused;  // lines that can name no file, in their order
};

SListFile ReadListFile(const std::string& path, EListEnd end = EListEnd::eAtTheEnd);

// A line as it can be shown in a message: a NUL as "\0", a long line cut
// short with "...".
std::string ShownListLine(const std::string& line);

// Where a list entry is opened: its file name and extension (either '/' or
// '\' separates folders, so Windows paths work) in the list file's own
// folder, found ignoring case when it is not there as written.
std::string ListEntryInListFolder(const std::string& listPath, const std::string& entry);

// True for ".lsm" and ".lsx" (any case).
bool IsListFilePath(const std::string& path);
