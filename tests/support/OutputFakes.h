#pragma once

// What an output sees of its document, faked to drive one output without a
// document: a recording of one board block read through the real record
// file and board set, and the run's services, which keep what the output asks
// of them and answer its questions from a queue. The run is the real
// CConversionRun (the output writes to it as its IOutputRun and sets it up
// through its CConversionStart, which sees it as an IRunSetup), which the
// document ends from what the output's start or step came out as.

#include <array>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/SorvaleDocHost.h"
#include "app/outputs/AskUser.h"
#include "app/outputs/ConversionRun.h"
#include "app/outputs/DocumentOutput.h"
#include "app/outputs/RecordingPass.h"
#include "app/outputs/RecordingView.h"
#include "app/outputs/RunServices.h"
#include "app/outputs/StreamFile.h"
#include "dialogs/CreateOptions.h"
#include "dialogs/SplitterOptions.h"
#include "recording/RecordFile.h"
#include "recording/SetBoards.h"
#include "recording/TimeRange.h"

struct SFakeRecordingSpec {
  bool endMark = true;
  // Of the continuous channel: its samples and a time stamp (more than 252
  // take the pipeline's way to a Plexon file).
  uint16_t itemLength = 5;
};

// One board with the continuous channel 10001 ("A1"), selected, and one
// board block, written to path and opened for reading with its board set.
class CFakeRecording : public IRecordingView {
 public:
  explicit CFakeRecording(const std::string& path, const SFakeRecordingSpec& spec = {});
  const std::string& SourcePath() const override { return m_path; }
  const CRecordFile* RecordFile() const override { return &m_file; }
  SRecordingEnd ReadEnd() const override;
  const SRecordingHeader& Header() const override { return m_header; }
  const CSetBoards* Boards() const override { return m_boards.get(); }
  // What the run's services change in it.
  CSetBoards& ChangedBoards() { return *m_boards; }
  const CScanTable& ChannelTable() const override { return m_table; }
  float MaxRateKHz() const override { return 40.0f; }
  int64_t DataStart() const override { return m_dataStart; }

 private:
  std::string m_path;
  mutable CRecordFile m_file;
  std::unique_ptr<CSetBoards> m_boards;
  SRecordingHeader m_header;
  CScanTable m_table;
  int64_t m_dataStart = 0;
};

// The dialogs a user answers: the sound dialog takes soundTarget for the
// first board's first analog channel, the splitter dialog takes splitter's
// values; either is cancelled without them.
class CFakeHost : public ISorvaleDocHost {
 public:
  bool RunSplitterDialog(CDlgSplitterData& data) override;
  bool RunSoundDialog(CDlgSoundData& data) override;

  std::optional<std::string> soundTarget;
  std::optional<CDlgSplitterData> splitter;
};

// The services of a run started the way request says (a menu batch step by
// default), in the menu batch or not: what the writer reads and reports, the
// questions to the user and what a pass changes in the recording.
class CFakeServices : public IRunServices, public IAskUser, public IRecordingPass {
 public:
  struct SPrompt {
    std::string caption, text;
  };

  explicit CFakeServices(bool menuBatch) : m_menuBatch(menuBatch) { request.start = EOutputStart::eMenuBatch; }
  const SConversionRequest& Request() const override { return request; }
  const SProgramSettings& Settings() const override { return settings; }
  // The run of the fake's conversions, unless the request names the driver's.
  std::shared_ptr<COutputRegister> Outputs() override {
    if (request.outputs) return request.outputs;
    if (!m_register) m_register = std::make_shared<COutputRegister>();
    return m_register;
  }
  bool InBatchMode() const override { return m_menuBatch; }
  bool Unattended() const override { return m_menuBatch || request.start == EOutputStart::eConverter; }
  void Log(const std::string& message, const std::string& name) override { lines.push_back("(" + name + ")" + message); }
  // The next queued answer, else the unattended one.
  int Prompt(const std::string& caption, const std::string& text, EPromptKind kind, int unattended) override;
  // The next queued choice, else none (cancelled).
  std::optional<std::string> ChooseFile(const std::string& title, const std::string& filter, bool forSaving,
                                        const std::string& proposed) override;
  // The folder chooser of the program's shell (a test's scripted one).
  std::optional<std::string> ChooseFolder(const std::string& title, const std::string& initialFolder) override;
  bool PumpOnce() override { return true; }
  std::string DataLossNote() const override { return {}; }
  void ShowProgress(int percent) override { progress.push_back(percent); }
  void MarkModified(bool on) override { modified = on; }
  // The recording's changes, made to the fake recording's boards (none
  // without them); the rewind reads nothing.
  void RewindRecording() override {}
  void ClearChannelMarks() override;
  std::optional<std::string> RunSoundDialog() override;
  void SetSoundMode(bool on) override;
  int BeginChannelExport(const AChannel* only) override;
  void KeepChannelMark(int16_t number, uint32_t timeStamp) override;
  int WriteChannelExport(MATFile* file, const AChannel* only) override;
  const CTimeRange& EngineTimeRange() override {
    if (m_range.Min() > m_range.Max()) m_range.Set(0, 0);
    return m_range;
  }
  // A finished file, counted.
  void FileFinished() override { ++finishedFiles; }
  bool RunSplitterDialog(CDlgSplitterData& data) override { return m_host.RunSplitterDialog(data); }
  CStreamFile& StreamFile() override { return m_stream; }
  // The other outputs, made with the context given (none without it), and
  // the recording the services change.
  void SetContext(const SOutputContext& context, CFakeRecording& recording) {
    m_context.emplace(context);
    m_boards = &recording.ChangedBoards();
  }
  IDocumentOutput& OutputOf(const SOutputFamily& family);
  IDocumentOutput* FindOutputOf(EOutputFamily family) const;
  void CloseUnreported() override {}
  CFakeHost& FakeHost() { return m_host; }

  SConversionRequest request;
  SProgramSettings settings;
  std::deque<int> answers;
  std::deque<std::optional<std::string>> choices;
  // What the output asked for.
  std::vector<std::string> lines;
  std::vector<SPrompt> prompts;
  std::vector<int> progress;
  int finishedFiles = 0;
  bool modified = false;

 private:
  bool m_menuBatch;
  mutable CFakeHost m_host;
  CTimeRange m_range;
  CStreamFile m_stream;
  std::shared_ptr<COutputRegister> m_register;
  std::optional<SOutputContext> m_context;
  CSetBoards* m_boards = nullptr;
  std::array<std::unique_ptr<IDocumentOutput>, kOutputFamilyCount> m_outputs;
};

// A document of outputs, faked: the recording, the real run, whose batch
// results and next requests are counted, and the services, which make and
// keep the outputs by family.
struct SFakeDocument {
  SFakeDocument(const std::string& path, bool menuBatch, const SFakeRecordingSpec& spec = {});
  SOutputContext Context() { return {recording, run, run, services, services, services}; }

  CFakeRecording recording;
  CConversionRun run;
  std::vector<int> results;
  int nextRequests = 0;
  CFakeServices services;
};

// A step the output takes itself, as the document takes it: the step is
// entered and ended first, then the run settled from what it came out as.
SRunOutcome TakeOwnStep(CConversionRun& run, IDocumentOutput& output);
