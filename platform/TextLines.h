#pragma once

#include <cstdio>
#include <string>
#include <vector>

// The one reader of text lines for list, ini, option and workspace files.
// Takes "\r\n" and "\n" line ends and a last line without a line end.
class CTextLineReader {
 public:
  enum EResult { eLine, eEnd, eTooLong, eReadError };

  CTextLineReader() = default;
  ~CTextLineReader();
  CTextLineReader(const CTextLineReader&) = delete;
  CTextLineReader& operator=(const CTextLineReader&) = delete;

  bool Open(const std::string& path);
  void Close();

  // Reads the next line without its line end. A line longer than maxLength
  // characters gives eTooLong (the rest of that line is skipped, so reading
  // may go on).
  EResult ReadLine(std::string& line, size_t maxLength = 1 << 20);

  // Number of the line last returned, from 1.
  size_t LineNumber() const { return m_lineNumber; }

 private:
  std::FILE* m_file = nullptr;
  size_t m_lineNumber = 0;
};

// Reads a whole text file into lines; false when it cannot be opened or read.
bool ReadTextLines(const std::string& path, std::vector<std::string>& lines);
