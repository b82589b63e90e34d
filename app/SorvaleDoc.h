#pragma once

// CSorvaleDoc: one open recording. Opening reads the header and the
// definitions into a board set and starts the scan pass; every conversion
// then runs as a state machine, one record per ConvertNextRecord, handing
// the records to the output objects of app/outputs/ (one per family, started
// through the output-format table's families and the output-command table,
// at most one running). The run's state is its CConversionRun, which the
// document steps and ends; an output sees the recording (IRecordingView),
// the run as its writer (IOutputRun) and what the writer reads and reports
// (IRunServices), the run's prologue that sets the run up (CConversionStart
// over IRunSetup), the questions to the user (IAskUser) and what a pass
// changes in the recording and the document (IRecordingPass), and nothing
// else of the document. Drivers hand it SConversionRequests.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/OutputFormats.h"
#include "app/SorvaleDocHost.h"
#include "app/outputs/AskUser.h"
#include "app/outputs/ConversionRequest.h"
#include "app/outputs/ConversionRun.h"
#include "app/outputs/ConversionStart.h"
#include "app/outputs/DocumentOutput.h"
#include "app/outputs/RecordingPass.h"
#include "app/outputs/RecordingView.h"
#include "app/outputs/RunServices.h"
#include "app/outputs/StreamFile.h"
#include "platform/window/Document.h"
#include "platform/window/StepScheduler.h"
#include "recording/BlockOutputs.h"
#include "recording/ItemLookAhead.h"
#include "recording/RecordCopy.h"
#include "recording/RecordFile.h"
#include "recording/SetBoards.h"
#include "recording/TimeRange.h"

class CDocManager;
class CListsBeingOpened;
class IEventLoop;
struct SProgramSettings;

// One entry per channel: its number and first time stamp (-1 until the scan meets it).
using SChannelTableEntry = SScanTableEntry;

class CSorvaleDoc : public CDocument,
                    private IRecordingView,
                    private IRunServices,
                    private IAskUser,
                    private IRecordingPass {
 public:
  CSorvaleDoc();
  ~CSorvaleDoc() override;

  // Where the document reaches the rest of the program. Any may be null.
  void SetHost(ISorvaleDocHost* host) { m_pHost = host; }
  // The program's options the conversions follow (the main frame's, read as
  // each output needs them); without them the defaults of SProgramSettings,
  // with no port strobed.
  void SetProgramSettings(const SProgramSettings* settings);
  // The documents and the lists their opener is opening: a list opened as
  // a document opens its entries there (none: a list opens nothing).
  void SetDocManager(CDocManager* manager, CListsBeingOpened* lists) {
    m_pDocManager = manager;
    m_pListsBeingOpened = lists;
  }
  // The loop that report lines are sent on and batch results posted on, to
  // the host's main frame window.
  void SetLoop(IEventLoop* loop) { m_pLoop = loop; }

  // ---- CDocument ----
  bool OnNewDocument();
  bool OnOpenDocument(const std::string& path) override;
  std::string GetOpenError() const override { return m_sOpenError; }
  bool SaveModified() override;
  // A driver's list not yet done is told that it stopped.
  void OnCloseDocument() override;
  bool IsIdle() const override;
  void Step() override { ConvertNextRecord(); }
  // After each run of steps: the progress display follows the run's progress.
  void OnStepsEnd() override;
  bool OnCommand(uint32_t id) override;
  bool OnUpdateCommand(uint32_t id, SCommandState& state) override;

  // ---- outputs ----
  // Starts a format of the output-format table the way the start kind asks
  // (the drivers' one entry); false when the row is not started that way.
  bool StartOutput(const SOutputFormat& format, EOutputStart start) { return Convert({format.id, start, {}, {}}); }
  bool StartOutput(EOutputFormat format, EOutputStart start) { return Convert({format, start, {}, {}}); }
  // Starts what a driver asks for; the outcome comes back as the batch
  // results and report lines. false when the format is not started that way.
  bool Convert(const SConversionRequest& request);
  // The driver's list of requests for this document (the converter job's
  // formats of its file): the first is taken when the scan ends (at once
  // when the document was open before, its scan done and nothing under
  // way), each next one when a conversion ends. May be null. A document
  // the driver opened for the list closes once the list is done; one the
  // user had open stays.
  void SetConversionQueue(IConversionQueue* queue, bool closeWhenDone = true);
  // The document works: it scans, or a conversion or one of its stages runs.
  bool IsBusy() const;
  // Before the menu batch starts a format on this document: what an
  // earlier step left set is cleared.
  void PrepareMenuBatchOutput(EOutputFormat format);
  // The family's output object, made on first use; found when made.
  IDocumentOutput& OutputOf(const SOutputFamily& family);
  IDocumentOutput* FindOutputOf(EOutputFamily family) const {
    return m_outputs[static_cast<size_t>(family)].get();
  }
  // The family's output writes.
  bool IsWriting(EOutputFamily family) const;
  // What a pane of the status line shows.
  std::string StatusText(EStatusPane pane) const;
  // The run: where the step reads, the pass, the target, the batch results.
  const CConversionRun& Run() const { return m_run; }
  CConversionRun& Run() { return m_run; }
  // The stream file of the last text, sound or MATLAB conversion.
  const std::string& GetStreamPath() const { return m_stream.Path(); }

  // ---- opening and channel selection ----
  void UpdateProgress(int percent);
  void ComputeMaxSamplingRate();
  // The marks the channels gathered in an earlier pass are let go.
  void ClearChannelMarks() override;
  void ApplyBatchPinLists();
  // numbers: the command-line channel list (empty: no restriction). Returns
  // the number of channels and ports left selected.
  int ApplyCommandLineChannels(const std::vector<uint32_t>& numbers);
  // The dialogs of the Options and Information menus (SorvaleDocDialogs.cpp).
  void OnAnalogInput();
  void OnInputDefinition();
  void OnScanning();
  void OnMatlabOptions();
  bool IsBatchFree() const { return !m_run.IsBatchBusy(); }
  bool IsScanDone() const { return m_bScanDone; }
  void SetStatusId(int id) { m_nStatusId = id; }

  // ---- the step and the report ----
  void ConvertNextRecord();
  void Log(const std::string& message, const std::string& name) override;
  // The questions and choices of the conversions go to the program's shell.
  int Prompt(const std::string& caption, const std::string& text, EPromptKind kind, int unattended) override;
  std::optional<std::string> ChooseFile(const std::string& title, const std::string& filter, bool forSaving,
                                        const std::string& proposed) override;
  std::optional<std::string> ChooseFolder(const std::string& title, const std::string& initialFolder) override;
  bool PumpOnce() override;
  int AskContinueCorrupted();
  void CloseAfterConversion();
  // Stops the running conversion and removes what it has written so far.
  void AbandonConversion();
  bool IsCloseRequested() const { return m_run.IsCloseRequested(); }
  // The next step stops the conversion and closes the document.
  void RequestClose() { m_run.RequestClose(); }
  // Drops every output being written (text, stream, sound, matrix, MATLAB,
  // WAVE, writer engine, pipeline) without finishing it: none is left under
  // its name, and a file of that name from before stays as it was. Outputs
  // already finished are not touched.
  void AbandonOutputs();

  // Results of batch steps taken so far (the first of each step; later ones are dropped).
  int GetLastBatchResult() const { return m_run.LastResult(); }
  // Whether any step of this document's batch work failed.
  bool HadBatchError() const { return m_run.HadError(); }
  int GetBatchResultCount() const { return m_run.ResultCount(); }
  // A report line was given for this document.
  bool HasReported() const { return m_bReported; }

  // ---- the recording, as callers read it ----
  const std::string& GetSourcePath() const { return m_sSourcePath; }
  CRecordFile* RecordFile() const override { return m_pRecordFile.get(); }
  CSetBoards* Boards() const override { return m_pBoards.get(); }
  // The header record's values.
  const SRecordingHeader& Header() const override { return m_header; }
  // The scan's channel table (number and first time stamp per channel).
  const CScanTable& ChannelTable() const override { return m_aChannelTable; }
  CScanTable& ChannelTable() { return m_aChannelTable; }
  int16_t ChannelTableCount() const { return m_nChannelTableCount; }
  int64_t DataStart() const override { return m_nDataStart; }
  // The range the writer engine runs over and the master rate it is counted
  // in; ForgetScannedRange: as after a scan that stopped early.
  const CTimeRange& EngineTimeRange() override;
  // The range itself, which the step widens.
  CTimeRange& TimeRange() { return m_timeRange; }
  float MaxRateKHz() const override { return m_fMaxRateKHz; }
  void SetMaxRateKHz(float rate) { m_fMaxRateKHz = rate; }
  void ForgetScannedRange() { m_nRangeScannedTo = -1; }

  // ---- the time range of writer-engine conversions ----
  // An item of a channel or port of that number or code; walked: the
  // channel a board walk found for the item, when it has one.
  void TrackTimeRange(int16_t number, int32_t count, const uint8_t* block, const AChannel* walked = nullptr);
  // A stream record's stamp, within the recording's span.
  void TrackStreamRecord(uint32_t timeStamp);
  // Widens the range by each channel and port item a walk keeps.
  // Lives for one block: a one-board set with a master rate adds the walked
  // channel's items to the range directly (the hook's timeRange).
  struct STimeRangeHook final : maprec::SChannelItemHook {
    explicit STimeRangeHook(CSorvaleDoc& owner) : doc(owner) {
      if (owner.m_pBoards && owner.m_pBoards->GetBoardCount() == 1 && owner.m_fMaxRateKHz > 0.0f) {
        timeRange = &owner.m_timeRange;
        masterKHz = owner.m_fMaxRateKHz;
      }
    }
    void OnChannelItem(const AChannel& channel, int16_t code, const SMapWords& words) override;
    void OnPortItem(const CPort& port, const SMapWords& words) override;
    CSorvaleDoc& doc;
  };
  // The scan of a board block, with the time range taken on the same walk.
  void ScanBoardBlock(int16_t board, const SMapWords& items);
  // The range is read only by the writer engine: it is taken while scanning,
  // and during an engine conversion from the records the scan did not see
  // (the recording went on after the scan, or the scan was stopped).
  bool TracksTimeRange() const {
    return m_run.IsScanning() || (IsWriting(EOutputFamily::eEngine) && m_run.Position() > m_nRangeScannedTo);
  }

 private:
  // Opening.
  bool ReadHeaderPass();
  void BuildChannelTable();
  bool AnyOutput() const;
  // The step.
  void DispatchRecord(const SRecordView& record);
  void OnChannelRecord(const SRecordView& record);
  bool OnBoardRecord(const SRecordView& record);
  // A mark goes to every output but the MATLAB export while a text file
  // is written: the text file takes it.
  void OnMarkRecord(const SRecordView& record);
  // A start or command came out so: one given up drops the output of the
  // family its row names, then the run settles.
  void SettleStart(const SRunOutcome& outcome, const SOutputFamily* drops);
  void OnStreamRecord(const SRecordView& record);
  // A damaged record: asks, then goes on at next (the next sound board
  // block) or ends the data there (No, or next 0: no block after the damage).
  void OnCorruptedRecord(int64_t next);
  // Old recordings: the stretch from a damaged record's start to the next
  // sound record, of which read was read, counts in the running index
  // (COldBlockStretch); the loss says when it cannot.
  void PassOverOldBlocks(int64_t from, int64_t to, const SRecordView& read);
  void EndOfData();
  void EndOfScan();
  void UpdateStepProgress();
  // An output could not write and stops the conversion: the disk is full.
  bool OutputStopsAtDiskFull() const;
  void ReportDiskFull();
  // What a block is handed to; board blocks of a sequential MATLAB pass
  // reach only that pass's channel.
  SBlockOutputs BlockOutputs(bool boardBlock = false) const;
  // An output could not write and ends the data.
  bool OutputEndsData() const;
  // Items the model left out so far, by cause; NoteBlockLoss notes what it
  // left out of the block just handed to it.
  struct SItemCounts {
    uint64_t undecoded = 0, outside = 0, colliding = 0;
    bool operator==(const SItemCounts&) const = default;
  };
  SItemCounts ItemCounts() const;
  void NoteBlockLoss(const SItemCounts& before);
  // Whether the menu batch runs.
  bool BatchMode() const { return m_pHost && m_pHost->IsMenuBatchRunning(); }
  // Nobody answers a question about one file: the menu batch runs, or a
  // driver's job of many files (the converter's) opens or converts it.
  bool Unattended() const override { return BatchMode() || m_pQueue != nullptr || m_bOpenedForJob; }
  // The batch step's result goes to the main frame (its menu batch sequences the item).
  void PostResult(int result);
  // The board set's exports follow the program's options.
  void ApplyExportOptions();

  // ---- what the outputs see of the recording (IRecordingView) ----
  const std::string& SourcePath() const override { return m_sSourcePath; }
  SRecordingEnd ReadEnd() const override;

  // ---- the run's services (IRunServices) ----
  const SConversionRequest& Request() const override { return m_request; }
  const SProgramSettings& Settings() const override;
  std::shared_ptr<COutputRegister> Outputs() override;
  // A conversion starts in the run of outputs (the driver's register), or
  // in a run of its own (null); the recording is among what it reads.
  void JoinRun(std::shared_ptr<COutputRegister> outputs);
  bool InBatchMode() const override { return BatchMode(); }
  // " - incomplete: ..." when the running conversion lost data at damaged
  // records, else "".
  std::string DataLossNote() const override;
  void ShowProgress(int percent) override { UpdateProgress(percent); }
  void MarkModified(bool modified) override { SetModifiedFlag(modified); }
  // Back to the start of the recording for a pass: the scan reads ahead on
  // more threads than a conversion.
  void RewindRecording() override;
  // What else the run changes in the recording (RecordingChanges.h).
  void SetSoundMode(bool on) override;
  int BeginChannelExport(const AChannel* only) override;
  void KeepChannelMark(int16_t number, uint32_t timeStamp) override;
  int WriteChannelExport(MATFile* file, const AChannel* only) override;
  // The main frame is posted the message the request's format row names
  // for a finished file (none: nothing).
  void FileFinished() override;
  // Posts a message to the main frame, when there is one.
  void PostToMainFrame(uint32_t message);
  // ---- the questions to the user (IAskUser), beside Prompt and the choosers ----
  // The host's dialogs (without a host: no sound target; the splitter's values as they are).
  std::optional<std::string> RunSoundDialog() override;
  bool RunSplitterDialog(CDlgSplitterData& data) override;
  // The driver's next request for the document, when it hands them one by
  // one (the converter's formats of a file); none left: the document
  // closes. Each end of the run starts it (CConversionRun::End).
  void StartNextRequest();
  CStreamFile& StreamFile() override { return m_stream; }
  void CloseUnreported() override;

  // ---- members ----
  std::string m_sSourcePath;
  std::unique_ptr<CRecordFile> m_pRecordFile;
  CRecordCopy m_stepRecord;  // the record of the data the step reads
  std::unique_ptr<CSetBoards> m_pBoards;
  // The data beyond the record being read, for the rules of every reader (KeepsItem).
  std::unique_ptr<CItemLookAhead> m_pLookAhead;
  SRecordingHeader m_header;
  CScanTable m_aChannelTable;
  int16_t m_nChannelTableCount = 0;
  int64_t m_nDataStart = 0;
  float m_fMaxRateKHz = 0.0f;
  // The range the writer engine runs over, in master samples.
  CTimeRange m_timeRange;
  // A finished scan took the range of every record ending at or before this
  // position; -1 before that.
  int64_t m_nRangeScannedTo = -1;
  bool m_bScanned = false;
  bool m_bScanDone = false;
  bool m_bAskingToClose = false;  // the scan's close question is up: no step until it is answered
  bool m_bContinueCorrupted = false;
  bool m_bReported = false;
  int32_t m_nStatusId = 0;
  // Whether the recording ended with its end mark when it was opened.
  bool m_bClosedRecording = false;
  std::string m_sOpenError;
  int m_nShownProgress = -1;

  ISorvaleDocHost* m_pHost = nullptr;
  const SProgramSettings* m_pSettings = nullptr;
  // The request being converted, and the driver's list the next ones come from.
  SConversionRequest m_request;
  std::shared_ptr<COutputRegister> m_pOutputs;  // of the run the conversion is part of
  IConversionQueue* m_pQueue = nullptr;
  bool m_bCloseWhenListDone = true;
  bool m_bOpenedForJob = false;  // a driver's job opened it (no user to ask)
  CDocManager* m_pDocManager = nullptr;
  CListsBeingOpened* m_pListsBeingOpened = nullptr;
  IEventLoop* m_pLoop = nullptr;

  // The run, its stream file, and the output objects, one per family, made
  // on first use; at most one runs.
  CConversionRun m_run;
  CStreamFile m_stream;
  const SOutputContext m_context{*this, m_run, m_run, *this, *this, *this};
  std::array<std::unique_ptr<IDocumentOutput>, kOutputFamilyCount> m_outputs;
  CConversionStart m_prologue{m_context};
};
