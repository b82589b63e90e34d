#pragma once

// The map file a MATLAB import writes. It is a created CBinaryFile: written
// under a temporary name beside the target, it takes the target's name only
// when it is complete:
// an import that fails or is stopped leaves no file behind (and an earlier
// file of that name as it was).

#include <cstdint>
#include <string>
#include <vector>

#include "platform/BinaryFile.h"

class CImportedMapFile {
 public:
  CImportedMapFile() = default;
  ~CImportedMapFile();
  CImportedMapFile(const CImportedMapFile&) = delete;
  CImportedMapFile& operator=(const CImportedMapFile&) = delete;

  // Creates the temporary file in the target's folder.
  EFileCause Create(const std::string& targetPath);
  // Appends bytes (buffered).
  EFileCause Write(const void* data, size_t count);
  // Appends a '5' record of a continuous channel: the samples, then the
  // 32-bit time stamp of the first.
  EFileCause WriteBlock(uint16_t channel, const int16_t* samples, uint32_t count, uint32_t timeStamp);
  // Appends the end mark, writes the 20 bytes at offset at, closes the file
  // and gives it the target's name.
  EFileCause Finish(uint32_t at, const void* patch, size_t patchSize);
  // Removes the unfinished file (nothing once finished).
  void Discard();

 private:
  EFileCause Flush();

  CBinaryFile m_file;
  std::vector<uint8_t> m_buffer;
};
