#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "recording/RecordView.h"

// Reads a map file record by record from its start: a 6-byte head, then the
// rest of the length the head announces.
class CMapRecordReader {
 public:
  enum class EResult {
    eRecord,  // a whole record
    eShort,   // the file ends inside the record: it is ignored
    eEnd,     // no further head, or one announcing fewer than 6 bytes
  };

  // False when the file cannot be opened for reading.
  bool Open(const std::string& path);
  void Close();
  bool IsOpen() const { return m_pFile != nullptr; }
  EResult Next(SRecordView& record);
  int64_t Position() const { return m_nPosition; }
  int64_t Length() const { return m_nLength; }

 private:
  struct SCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  std::unique_ptr<std::FILE, SCloser> m_pFile;
  std::vector<uint8_t> m_buffer = std::vector<uint8_t>(65536);
  int64_t m_nPosition = 0;
  int64_t m_nLength = 0;
};
