/*
 * Lists the recordings of a post-processing source folder: either the folder's own map files found
 * by a directory scan, or the ".map" lines of a list file. One walk over the list file feeds three
 * collectors, which keep the entries that were found, all of them, or the unfound ones. The text
 * helpers build the "Not processed" and "No map files" messages for recordings that are left out
 * or absent. Each call reads the list file again.
 */
#include "postprocessing/SourceMapFiles.h"

#include <algorithm>
#include <filesystem>

#include "platform/FileChecks.h"
#include "platform/FormatText.h"
#include "platform/Paths.h"
#include "recording/ListFile.h"

namespace {

bool FileExistsAt(const std::string& path) {
  std::error_code ec;
  // The error_code overload makes a missing or unreadable path give false instead of throwing.
  return std::filesystem::is_regular_file(path, ec);
}

// The folder's files with one of the extensions (any case), paths sorted.
std::vector<std::string> SortedFiles(const std::string& folder, const std::vector<std::string>& extensions) {
  std::vector<std::string> files;
  std::error_code ec;
  // With the error_code overload a folder that cannot be opened yields no entries, so the result
  // is empty rather than an exception.
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    if (!entry.is_regular_file(ec)) continue;
    const std::string path = entry.path().string();
    for (const std::string& e : extensions)
      if (EqualsNoCase(ExtensionOf(path), e)) files.push_back(path);
  }
  // The order is byte-wise and so case-sensitive: "B.map" sorts before "a.map".
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

std::vector<std::string> SourceListFiles(const std::string& folder) {
  std::vector<std::string> names;
  // All paths share the folder, so sorting them by full path also sorts these names.
  for (const std::string& path : SortedFiles(folder, {".lsm"})) names.push_back(FileNameOfPath(path));
  return names;
}

namespace {

// The ".map" lines of the list file up to its first empty line, each where
// it is found (in the list file's folder, else as written) or, when it is
// not, where it would lie in the list file's folder.
template <class F>
void ForEachListFileMapEntry(const std::string& listPath, F&& visit) {
  const SListFile list = ReadListFile(listPath, EListEnd::eAtFirstEmptyLine);
  for (const std::string& line : list.entries) {
    if (!EqualsNoCase(ExtensionOf(line), ".map")) continue;
    // The folder copy wins over the path as written; an entry found in neither place is reported
    // as it would lie in the list file's folder.
    const std::string inFolder = ListEntryInListFolder(listPath, line);
    if (FileExistsAt(inFolder))
      visit(inFolder, true);
    else if (FileExistsAt(line))
      visit(line, true);
    else
      visit(inFolder, false);
  }
}

}  // namespace

std::vector<std::string> ReadListFileMapPaths(const std::string& listPath) {
  std::vector<std::string> paths;
  ForEachListFileMapEntry(listPath, [&](const std::string& path, bool found) {
    if (found) paths.push_back(path);
  });
  return paths;
}

std::vector<std::string> ReadListFileMapEntries(const std::string& listPath) {
  std::vector<std::string> paths;
  ForEachListFileMapEntry(listPath, [&](const std::string& path, bool) { paths.push_back(path); });
  return paths;
}

std::vector<std::string> UnfoundListEntries(const std::string& listPath) {
  std::vector<std::string> paths;
  ForEachListFileMapEntry(listPath, [&](const std::string& path, bool found) {
    if (!found) paths.push_back(path);
  });
  return paths;
}

std::string NotProcessedText(const std::string& file, const std::string& why) {
  // For example, file "a.map" and why "file missing" give "(a.map)Not processed: file missing.",
  // so why should carry no final period.
  return FormatText("(%s)Not processed: %s.", file.c_str(), why.c_str());
}

std::string UnfoundEntryText(const std::string& entry) {
  return NotProcessedText(entry, DescribeInputProblem(entry));
}

std::vector<std::string> RefusedListLines(const std::string& listPath) {
  std::vector<std::string> lines;
  // Only lines the list reader refused appear here, each with the shown form and the problem the
  // reader gave.
  for (const SRefusedListLine& line : ReadListFile(listPath, EListEnd::eAtFirstEmptyLine).refused)
    lines.push_back(NotProcessedText(line.shown, line.problem));
  return lines;
}

std::vector<std::string> SourceMapFiles(const std::string& folder, const std::string& listPath) {
  // Once a list file is given the folder is not scanned at all, even when none of the list's lines
  // can be found.
  if (!listPath.empty()) return ReadListFileMapPaths(listPath);
  return SortedFiles(folder, {".map", ".mpx"});
}

std::string NoMapFilesText(const std::string& folder, const std::string& listPath) {
  if (listPath.empty()) return FormatText("No map files found in the folder <%s>.", folder.c_str());
  // Only the list file's name is shown, not its full path.
  return FormatText("No map files found in the folder <%s>: its list file %s names no .map file that can be found.",
                    folder.c_str(), FileNameOfPath(listPath).c_str());
}
