/*
 * Reads text files line by line through stdio, counting down the bytes the file held when opened,
 * so bytes added later are never read. Open checks the file, wraps its descriptor and passes over
 * a UTF-8 byte order mark. ReadLine then returns one line at a time until eEnd, and ReadTextLines
 * gathers them all.
 */
#include "platform/TextLines.h"

#include <unistd.h>

#include <algorithm>

#include "platform/FileChecks.h"

CTextLineReader::~CTextLineReader() { Close(); }

bool CTextLineReader::Open(const std::string& path) {
  Close();
  m_lineNumber = 0;
  // m_bytesLeft gets the file's size here, and every byte read below is counted against it.
  const int fd = OpenRegularFileForReading(path, m_openProblem, m_bytesLeft);
  if (fd < 0) return false;
  m_file = ::fdopen(fd, "rb");
  if (!m_file) {
    ::close(fd);
    m_openProblem = "the file cannot be read";
    return false;
  }
  SkipByteOrderMark();
  return true;
}

void CTextLineReader::SkipByteOrderMark() {
  static constexpr unsigned char kMark[] = {0xEF, 0xBB, 0xBF};
  unsigned char start[sizeof kMark] = {};
  if (m_bytesLeft >= static_cast<int64_t>(sizeof kMark) && std::fread(start, 1, sizeof start, m_file) == sizeof start &&
      std::equal(start, start + sizeof start, kMark)) {
    m_bytesLeft -= sizeof kMark;
    return;
  }
  // Without the mark, reading starts over from the first byte.
  std::clearerr(m_file);
  std::rewind(m_file);
}

void CTextLineReader::Close() {
  if (m_file) std::fclose(m_file);
  m_file = nullptr;
  m_bytesLeft = 0;
}

CTextLineReader::EResult CTextLineReader::ReadLine(std::string& line, size_t maxLength) {
  line.clear();
  if (!m_file) return eEnd;
  bool any = false;
  bool tooLong = false;
  int c;
  while (m_bytesLeft > 0 && (c = std::fgetc(m_file)) != EOF) {
    --m_bytesLeft;
    any = true;
    if (c == '\n') break;
    if (c == '\r' && m_ends == ELineEnds::eNewlineOrReturn) {
      // "\r\n" is one line end.
      const int next = m_bytesLeft > 0 ? std::fgetc(m_file) : EOF;
      if (next == '\n')
        --m_bytesLeft;
      else if (next != EOF)
        std::ungetc(next, m_file);
      break;
    }
    if (tooLong) continue;
    line += static_cast<char>(c);
    // One byte of slack for a '\r' that may stand before the '\n'.
    if (line.size() > maxLength + 1) tooLong = true;
  }
  if (std::ferror(m_file)) return eReadError;
  // Every byte taken sets any, so an empty line gives eLine with an empty string, and only the end
  // of the data gives eEnd.
  if (!any) return eEnd;
  ++m_lineNumber;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  // With maxLength 3, "abc\r\n" keeps "abc\r", four bytes, and gives eLine once the '\r' goes;
  // "abcd\r\n" passes four and gives eTooLong with "abc".
  if (tooLong || line.size() > maxLength) {
    line.resize(maxLength);
    return eTooLong;
  }
  return eLine;
}

bool ReadTextLines(const std::string& path, std::vector<std::string>& lines, ELineEnds ends) {
  lines.clear();
  CTextLineReader reader(ends);
  if (!reader.Open(path)) return false;
  std::string line;
  for (;;) {
    switch (reader.ReadLine(line)) {
      case CTextLineReader::eLine: lines.push_back(line); break;
      case CTextLineReader::eEnd: return true;
      // A too-long line still takes its place, as an empty entry, so later lines keep their
      // numbers.
      case CTextLineReader::eTooLong: lines.emplace_back(); break;
      case CTextLineReader::eReadError: return false;
    }
  }
}
