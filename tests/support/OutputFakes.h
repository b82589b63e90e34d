#pragma once

// What an output sees of its document, faked to drive one output without a
// document: a closed recording of one board block read through the real
// record file, and the run's services, which keep what the output asks of
// them and answer its questions from a queue. The run is the real
// CConversionRun (the output sees it as its IOutputRun).

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "app/outputs/ConversionRun.h"
#include "app/outputs/DocumentOutput.h"
#include "app/outputs/RecordingView.h"
#include "app/outputs/RunServices.h"
#include "app/outputs/StreamFile.h"
#include "dialogs/CreateOptions.h"
#include "recording/RecordFile.h"
#include "recording/TimeRange.h"

// One board with the continuous channel 10001 ("A1") and one board block,
// written to path and opened for reading; no board set, no scan.
class CFakeRecording : public IRecordingView {
 public:
  explicit CFakeRecording(const std::string& path);
  const std::string& SourcePath() const override { return m_path; }
  CRecordFile* RecordFile() const override { return &m_file; }
  const SRecordingHeader& Header() const override { return m_header; }
  CSetBoards* Boards() const override { return nullptr; }
  const CScanTable& ChannelTable() const override { return m_table; }
  float MaxRateKHz() const override { return 40.0f; }
  int64_t DataStart() const override { return m_dataStart; }

 private:
  std::string m_path;
  mutable CRecordFile m_file;
  SRecordingHeader m_header;
  CScanTable m_table;
  int64_t m_dataStart = 0;
};

// The services of a run started the way request says (a menu batch step by
// default), in the menu batch or not.
class CFakeServices : public IRunServices {
 public:
  struct SPrompt {
    std::string caption, text;
  };

  explicit CFakeServices(bool menuBatch) : m_menuBatch(menuBatch) { request.start = EOutputStart::eMenuBatch; }
  const SConversionRequest& Request() const override { return request; }
  const SProgramSettings& Settings() const override { return settings; }
  bool InBatchMode() const override { return m_menuBatch; }
  void Log(const std::string& message, const std::string& name) override { lines.push_back("(" + name + ")" + message); }
  // The next queued answer, else the unattended one.
  int Prompt(const std::string& caption, const std::string& text, EPromptKind kind, int unattended) override;
  // The next queued choice, else none (cancelled).
  std::optional<std::string> ChooseFile(const std::string& title, const std::string& filter, bool forSaving,
                                        const std::string& proposed) override;
  void PumpOnce() override {}
  std::string DataLossNote() const override { return {}; }
  void ShowProgress(int percent) override { progress.push_back(percent); }
  void MarkModified(bool on) override { modified = on; }
  void RewindRecording() override {}
  CTimeRange& TimeRange() override { return m_range; }
  void StartNextRequest() override { ++nextRequests; }
  void PostToMainFrame(uint32_t message) override { posted.push_back(message); }
  ISorvaleDocHost* Host() const override { return nullptr; }
  CStreamFile& StreamFile() override { return m_stream; }
  // No other output: the output on its own.
  IDocumentOutput& OutputOf(const SOutputFamily& family) override;
  IDocumentOutput* FindOutputOf(EOutputFamily) const override { return nullptr; }
  void CloseUnreported() override {}

  SConversionRequest request;
  SProgramSettings settings;
  std::deque<int> answers;
  std::deque<std::optional<std::string>> choices;
  // What the output asked for.
  std::vector<std::string> lines;
  std::vector<SPrompt> prompts;
  std::vector<int> progress;
  std::vector<uint32_t> posted;
  bool modified = false;
  int nextRequests = 0;

 private:
  bool m_menuBatch;
  CTimeRange m_range;
  CStreamFile m_stream;
};

// A step the output takes itself, as the document takes it: the step is
// entered and ended first. True when the output's work ended with it
// (result: its batch result).
bool TakeOwnStep(CConversionRun& run, IDocumentOutput& output, int& result);
