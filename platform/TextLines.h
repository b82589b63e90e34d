#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Which bytes end a line: "\r\n" and "\n"; or, for settings files, also a
// lone '\r' (their writer keeps both out of what it writes, so no value read
// holds a line break that would keep it from being written back).
enum class ELineEnds { eNewline, eNewlineOrReturn };

// The one reader of text lines for list, ini, option and workspace files.
// Takes "\r\n" and "\n" line ends and a last line without a line end. Only a
// regular file is read, and no further than the size it had when opened: a
// FIFO, device or folder is refused, and a file that grows meanwhile is read
// as it was. A UTF-8 byte order mark at the start of the file is passed over.
class CTextLineReader {
 public:
  enum EResult { eLine, eEnd, eTooLong, eReadError };

  explicit CTextLineReader(ELineEnds ends = ELineEnds::eNewline) : m_ends(ends) {}
  ~CTextLineReader();
  CTextLineReader(const CTextLineReader&) = delete;
  CTextLineReader& operator=(const CTextLineReader&) = delete;

  // False when the file cannot be read; OpenProblem() says why.
  bool Open(const std::string& path);
  void Close();
  // Why the last Open failed, in DescribeInputProblem's words.
  const std::string& OpenProblem() const { return m_openProblem; }

  // Reads the next line without its line end. A line longer than maxLength
  // characters gives eTooLong with its first maxLength characters (the rest
  // of that line is skipped, so reading may go on).
  EResult ReadLine(std::string& line, size_t maxLength = 1 << 20);

  // Number of the line last returned, from 1.
  size_t LineNumber() const { return m_lineNumber; }

 private:
  void SkipByteOrderMark();

  ELineEnds m_ends;
  std::FILE* m_file = nullptr;
  int64_t m_bytesLeft = 0;
  size_t m_lineNumber = 0;
  std::string m_openProblem;
};

// Reads a whole text file into lines; false when it cannot be opened or read.
bool ReadTextLines(const std::string& path, std::vector<std::string>& lines, ELineEnds ends = ELineEnds::eNewline);
