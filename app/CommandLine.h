#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/OutputFormats.h"  // EBatchFormat

// How the program was asked to start.
enum class EStartMode {
  eInteractive,            // empty line: the main window accepts dropped files
  eOpenFile,               // any other text: a file to open
  eBatch,                  // '=' or '|' first: convert without a window
  eSlashJob,               // fields separated by '\': one MATLAB conversion
  ePostProcessingFolder,   // a line ending in '/': post-processing on that folder
};

// Highest channel number a channel list enumerates (numbers are 16-bit); a
// number above it names no channel.
constexpr uint32_t kMaxCommandLineChannel = 0xFFFF;

struct SCommandLine {
  EStartMode mode = EStartMode::eInteractive;
  std::string fileToOpen;               // eOpenFile: the line without trailing blanks
  std::string slashLine;                // eSlashJob: the line without trailing blanks
  std::string postProcessingFolder;     // ePostProcessingFolder
  std::vector<std::string> batchFiles;  // eBatch: as written, before expansion
  int batchFormat = eBatchText;
  std::string batchFolder;
  std::vector<uint32_t> batchChannels;  // empty: no restriction
  std::string batchLineProblem;         // why the batch line's channel list is refused, "" when it is not
};

// The raw command line is the program's arguments joined by single spaces.
std::string JoinArguments(int argc, char** argv);

SCommandLine ParseCommandLine(const std::string& line);

// Why a parsed batch line cannot run (it lacks files, a format or an output
// folder, or its channel list is refused); "" when it can.
std::string BatchLineProblem(const SCommandLine& commandLine);

// An entry of the batch line that names nothing to convert, and why.
struct SDroppedEntry {
  std::string path;
  std::string reason;
};

// Replaces each ".lsm" entry by the lines of that list (as written, not
// re-rooted), keeps ".map" and ".mpx" entries and drops every other one.
// Dropped entries (a list that cannot be read, a list's line that can name
// no file, other names; empty entries aside) are added to dropped when given.
// fromLists, when given, gets for each file the list it came from ("" for a
// file named on the line itself).
std::vector<std::string> ExpandCommandLineFiles(const std::vector<std::string>& files,
                                                std::vector<SDroppedEntry>* dropped = nullptr,
                                                std::vector<std::string>* fromLists = nullptr);

// The slash-form job: source, output, analog pins, digital pins.
struct SSlashJob {
  std::string sourceFile;
  std::string outputFile;
  std::string analogPins;
  std::string digitalPins;
};

SSlashJob ParseSlashJob(const std::string& line);
