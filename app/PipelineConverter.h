#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include "platform/TempFile.h"
#include "platform/UserMessage.h"

class CFilterFileLsm;
class CFilterLoggingHandler;
class CPipe;

// Thrown by the pipeline converter when its output folder does not exist.
class InValidDirectory : public std::runtime_error {
 public:
  explicit InValidDirectory(const std::string& folder) : std::runtime_error("no such folder: " + folder) {}
};

// Converts one map file through a small pipeline: a list-file source
// reading a temporary list that names the file, one pipe, and a writer
// sink whose engine writes the Plexon (and, configured only, CED) output
// into the folder, named "<recording>Post". The owner polls GetProgress
// until it reports 100 or the converter has failed. The source's file errors
// go to show (without one, to the program's shell).
class CQBSorvaleConverter {
 public:
  static constexpr int kPipeBlockSize = 20000;
  static constexpr int kPipeBlockCount = 10;

  CQBSorvaleConverter(const std::string& folder, const std::string& sourcePath, int smr, int plx, int strobe,
                      FShowUserMessage show = {});
  virtual ~CQBSorvaleConverter();
  CQBSorvaleConverter(const CQBSorvaleConverter&) = delete;
  CQBSorvaleConverter& operator=(const CQBSorvaleConverter&) = delete;

  // One step of the pipeline: 20 on the step that finished the source's
  // file, else the source's percent (100 once finished).
  int GetProgress();
  // A stage stopped with a failure, or the pipeline could not be started.
  bool HasFailed() const { return m_nFailure != 0; }
  int GetFailure() const { return m_nFailure; }
  const std::string& GetFailureText() const { return m_sFailureText; }
  CFilterLoggingHandler* GetSink() const { return m_pSink.get(); }
  // After the last step: closes the sink's output files. False when the
  // pipeline failed or its engine could not write everything.
  bool Finish();
  const std::string& GetListFile() const { return m_listFile.Path(); }
  // What the source lost of the recording (damaged records passed over,
  // items left out, records it could not pass on), the gravest loss in
  // words: the output lacks it ("" when nothing was lost).
  std::string LossCause() const;

 protected:
  void ValidateDirectory() const;
  bool BuildPipeline();
  bool WriteTempListFile();
  int Start();
  void DeleteFilters();

 private:
  void Fail(int code, const std::string& text);

  std::string m_sTargetFolder;
  std::string m_sSourceFile;
  FShowUserMessage m_show;
  CTempFile m_listFile;
  std::unique_ptr<CFilterLoggingHandler> m_pSink;
  std::unique_ptr<CFilterFileLsm> m_pSource;
  std::unique_ptr<CPipe> m_pPipe;
  bool m_bSmr = false;
  bool m_bPlx = true;
  int m_nStrobeChannel = 0;
  int m_nFailure = 0;
  std::string m_sFailureText;
  std::string m_sReadProblem;  // the first thing the source could not pass on
};
