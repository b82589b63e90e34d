#pragma once

// CStreamFile: the stream text file of a text, sound or MATLAB conversion,
// "<output>Stream.txt": the lines of the recording's stream records ('E').
// It is opened at the first stream record, named after the .mat file while
// a MATLAB export runs, else after the conversion's output.

#include <memory>
#include <string>
#include <string_view>

class CTextWriter;

class CStreamFile {
 public:
  CStreamFile();
  ~CStreamFile();

  // Opens "<base without extension>Stream.txt"; nothing for a base of three
  // characters or less.
  void Open(const std::string& base);
  bool IsOpen() const { return m_pWriter != nullptr; }
  void Put(std::string_view text);
  // Closes it under its name; false when anything written was lost.
  bool Close();
  // Drops it: it never takes its name.
  void Abandon();
  // A new text conversion starts: the file is closed and its name forgotten.
  void Restart();
  // A sound conversion starts: the name is forgotten.
  void ForgetName() { m_sPath.clear(); }
  // The file's name (kept once it is closed, for the report line).
  const std::string& Path() const { return m_sPath; }

 private:
  std::unique_ptr<CTextWriter> m_pWriter;
  std::string m_sPath;
};
