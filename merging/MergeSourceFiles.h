#pragma once

#include <string>
#include <vector>

#include "recording/ListLineRefusals.h"

// The files the merging dialog offers from its input folder, by input file
// type: 0 list files (.lsm, .lsx), 1 map files (.map, .mpx), 2 list files
// (.lsm) and the map files (.map) that no list file of the folder names.
inline constexpr int kMergeInputListFiles = 0;
inline constexpr int kMergeInputMapFiles = 1;
inline constexpr int kMergeInputListAndMapFiles = 2;

// Whether the file's extension (any case) is one the input type offers.
bool FitsMergeInputType(const std::string& path, int inputType);

// The offered files of the folder with their full paths, by extension in
// the order above, each extension's files by name.
std::vector<std::string> MergeSourceFilesOf(const std::string& folder, int inputType);

// A file a list names, with the number of its line.
struct SListedFile {
  std::string path;
  size_t line = 0;
};

struct SMergeListFile {
  bool read = false;               // false when the list file cannot be read
  std::vector<SListedFile> files;  // the existing files it names, in line order
  CListLineRefusals refused;       // its lines that name no existing file
};

// A list file's lines: a line's file name in the list's folder, else the
// line as written; empty lines are skipped.
SMergeListFile ReadMergeListFile(const std::string& listPath);
