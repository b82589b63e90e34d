#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CConversionWorkspace;

// One entry of the acquisition system's default mapping of digital
// (online detection) channels to analog channels.
struct SDefaultMappingEntry {
  uint32_t analogId = 0;
  uint32_t digitalId = 0;
  std::string analogName;  // the entry's name, or the one of an earlier entry when its analog id is 0
};

// Reads section "PostProcessing" of the defaults file. A missing file or
// section gives no entries. False, with error set, when a value is out of
// range or the file cannot be read (the entries are then empty).
bool ReadMappingDefaults(const std::string& iniPath, std::vector<SDefaultMappingEntry>& entries, std::string& error);

// Gives the workspace a record for every channel header that has none, then
// maps the first record of each entry's digital id to the entry's analog
// channel (stored back, marked modified). Returns the entries, for the
// caller's digital rows; false with error set when the file is damaged.
bool LoadMappingDefaults(CConversionWorkspace& workspace, const std::string& iniPath,
                         std::vector<SDefaultMappingEntry>& entries, std::string& error);
