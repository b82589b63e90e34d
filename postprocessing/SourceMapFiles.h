#pragma once

#include <string>
#include <vector>

// The recordings a post-processing source folder offers, taken alike by the
// "Post Processing" dialog and by a folder run from the command line.

// The ".lsm" files of the folder, by name (file names only).
std::vector<std::string> SourceListFiles(const std::string& folder);

// The map files a list file names, as post-processing takes them: lines with
// a ".map" extension (any case), tried in the list file's folder first, then
// as written; reading stops at the first empty line.
std::vector<std::string> ReadListFileMapPaths(const std::string& listPath);

// Every map file a list file names, in its order, as ReadListFileMapPaths
// takes them: one that cannot be found as it lies in the list file's folder
// (its run names it as missing).
std::vector<std::string> ReadListFileMapEntries(const std::string& listPath);

// The map files ReadListFileMapEntries gives that cannot be found (not a
// regular file where they were looked for), in its order.
std::vector<std::string> UnfoundListEntries(const std::string& listPath);

// How a recording left out of a run is named: "(<file>)Not processed: <why>.".
std::string NotProcessedText(const std::string& file, const std::string& why);
// How an entry UnfoundListEntries gives is named: NotProcessedText with its cause.
std::string UnfoundEntryText(const std::string& entry);

// The lines of a list file (up to its first empty line) that can name no
// file (a NUL byte, longer than the system's longest path), each as
// NotProcessedText names them.
std::vector<std::string> RefusedListLines(const std::string& listPath);

// The recordings of the folder: the map files of its list file listPath, or
// without one (listPath empty) the folder's own ".map" and ".mpx" files,
// paths sorted.
std::vector<std::string> SourceMapFiles(const std::string& folder, const std::string& listPath);

// What is said when the folder offers no recording: "No map files found in
// the folder <folder>.", and when a list file was read, that it names none
// that can be found.
std::string NoMapFilesText(const std::string& folder, const std::string& listPath);
