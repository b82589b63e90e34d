/*
 * Reads list files line by line into accepted entries and refused lines, shapes a refused line for
 * showing in a message, and places a list's entries in the list's own folder.
 */
#include "recording/ListFile.h"

#include "platform/FileChecks.h"
#include "platform/Paths.h"
#include "platform/TextLines.h"

namespace {

// Enough of a refused line to find it in the list by eye.
constexpr size_t kShownLineLength = 80;

}  // namespace

std::string ShownListLine(const std::string& line) {
  std::string shown;
  for (char c : line) {
    // The text is cut after 80 shown characters, with "..." added only when more of the line
    // follows. A NUL counts as the two characters of "\0".
    if (shown.size() >= kShownLineLength) return shown + "...";
    if (c == '\0')
      shown += "\\0";
    else
      shown += c;
  }
  return shown;
}

SListFile ReadListFile(const std::string& path, EListEnd end) {
  SListFile list;
  CTextLineReader reader;
  if (!reader.Open(path)) {
    list.status = EListFileStatus::eCannotOpen;
    list.problem = reader.OpenProblem();
    return list;
  }
  std::string line;
  for (;;) {
    // A line of the system's longest path and one byte more is refused as
    // too long; what follows on that line is passed over.
    switch (reader.ReadLine(line, kMaxListLineLength + 1)) {
      case CTextLineReader::eLine:
      case CTextLineReader::eTooLong:
        // An empty line either ends the list here, with status still eOk, or is skipped without
        // becoming an entry.
        if (line.empty() && end == EListEnd::eAtFirstEmptyLine) return list;
        if (line.empty()) break;
        // A too-long line reaches this check like any other line, so PathTextProblem judges it
        // rather than it being kept cut short. The line number is the reader's, counted from 1.
        if (const std::string problem = PathTextProblem(line); !problem.empty()) {
          list.refused.push_back({ShownListLine(line), reader.LineNumber(),
                                  problem + " (line " + std::to_string(reader.LineNumber()) + " of " + path + ")",
                                  problem});
        } else {
          list.entries.push_back(line);
          list.entryLines.push_back(reader.LineNumber());
        }
        break;
      case CTextLineReader::eEnd:
        return list;
      case CTextLineReader::eReadError:
        // Entries and refusals gathered before the error are kept alongside the error status.
        list.status = EListFileStatus::eReadError;
        list.problem = "the list could not be read to its end";
        return list;
    }
  }
}

std::string ListEntryInListFolder(const std::string& listPath, const std::string& entry) {
  // Only the entry's file name survives; its own folders are dropped. The case-ignoring match is
  // used when one is found, otherwise the joined path as written.
  const std::string path = JoinPath(FolderOfPath(listPath), FileNameOfPath(entry));
  std::string found = FindFileIgnoringCase(path);
  return found.empty() ? path : found;
}

bool IsListFilePath(const std::string& path) {
  const std::string ext = AsciiLower(ExtensionOf(path));
  return ext == ".lsm" || ext == ".lsx";
}
