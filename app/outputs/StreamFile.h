#pragma once

// CStreamFile: the stream text file of a text, sound or MATLAB conversion,
// "<output>Stream.txt": the lines of the recording's stream records ('E').
// It is opened at the first stream record, named after the .mat file while
// a MATLAB export runs, else after the conversion's output.

#include <memory>
#include <string>
#include <string_view>

#include "platform/FileCause.h"

// The stream file as one of a recording's outputs (COutputRegister): the
// text's and the MATLAB export's of one recording share it.
inline constexpr const char* kStreamFileOutput = "stream file";

class CTextWriter;
class IAskUser;
struct SOutputReport;

class CStreamFile {
 public:
  CStreamFile();
  ~CStreamFile();

  // Opens "<base without extension>Stream.txt"; nothing for a base of three
  // characters or less. A file that cannot be made is not tried again: the
  // conversion's stream file has failed.
  void Open(const std::string& base);
  // The run may not write the stream file of base (another output of the
  // run took its name, or it is a file the run reads): it fails for that
  // reason, with nothing written.
  void Refuse(const std::string& base, const std::string& why);
  // Why it was refused ("" when it was not).
  const std::string& Refusal() const { return m_sRefusal; }
  bool IsOpen() const { return m_pWriter != nullptr; }
  // Opened, or failed to open: the conversion has a stream file to report.
  bool IsStarted() const { return m_pWriter != nullptr || m_eFailure != eCauseNone; }
  void Put(std::string_view text);
  // Closes it under its name; the cause when it could not be made or
  // anything written was lost (it then never takes its name).
  EFileCause Close();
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
  EFileCause m_eFailure = eCauseNone;  // the opening's
  std::string m_sRefusal;
};

// "<base without extension>Stream.txt", the stream file of an output ("" for
// a base of three characters or less).
std::string StreamFilePathOf(const std::string& base);

// An output that took its name at base wrote no stream file (its recording
// has none): a stream file of an earlier conversion under its stream name
// would pass for the new one's. Outside a batch the user is asked whether it
// goes with the earlier output; a batch, or the answer No, leaves it, and the
// report's second line names it, says why it stays, and fails the run.
void SettleEarlierStreamFile(const std::string& base, bool askUser, IAskUser& ask, SOutputReport& report);
