#pragma once

#include <cstddef>
#include <string>

// A log file that several programs write at once. Each keeps it open for
// appending, with a shared lock on it, until it closes it or ends; one
// empties it only when no other has it open, and writes each block of lines
// in one write, so the blocks of several programs never mix or cut each
// other off.
class CSharedLogFile {
 public:
  CSharedLogFile() = default;
  ~CSharedLogFile() { Close(); }
  CSharedLogFile(const CSharedLogFile&) = delete;
  CSharedLogFile& operator=(const CSharedLogFile&) = delete;

  // Opens path, again when another path was open or the open file was
  // removed; false when it cannot be opened.
  bool Open(const std::string& path);
  // Empties the file, unless another program has it open.
  void StartAnew();
  // Appends the text in one write; what a failed write leaves out is lost.
  void Append(const char* text, size_t size);
  void Append(const std::string& text) { Append(text.data(), text.size()); }
  void Close();

 private:
  int m_fd = -1;
  std::string m_sPath;
};
