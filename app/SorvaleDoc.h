#pragma once

// CSorvaleDoc: one open recording. Opening reads the header and the
// definitions into a board set and starts the scan pass; every conversion
// then runs as a state machine, one record per ConvertNextRecord, handing
// the records to the output objects of app/outputs/ (one per family, started
// through the output-format table's families, at most one running), which
// see the document only as their IConversionContext. Drivers hand it
// SConversionRequests.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/OutputFormats.h"
#include "app/SorvaleDocHost.h"
#include "app/outputs/ConversionContext.h"
#include "app/outputs/ConversionStart.h"
#include "app/outputs/DocumentOutput.h"
#include "app/outputs/MatlabOutput.h"
#include "platform/window/Document.h"
#include "platform/window/StepScheduler.h"
#include "recording/BlockOutputs.h"
#include "recording/MatrixFile.h"
#include "recording/RecordFile.h"
#include "recording/SetBoards.h"
#include "recording/TimeRange.h"

class CDocManager;
class IEventLoop;
struct SBatchOptions;
struct SCreateOptions;
class CSetWaveFileChannels;
struct CDlgSplitterData;
class CDlgSoundData;
class CEngineOutput;

// One entry per channel: its number and first time stamp (-1 until the scan meets it).
using SChannelTableEntry = SScanTableEntry;

class CSorvaleDoc : public CDocument, private IConversionContext {
 public:
  CSorvaleDoc();
  ~CSorvaleDoc() override;

  // Where the document reaches the rest of the program. Any may be null.
  void SetHost(ISorvaleDocHost* host) { m_pHost = host; }
  // The program's options the conversions follow (the main frame's, read as
  // each output needs them); without them the defaults of SConversionSettings.
  void SetProgramOptions(const SCreateOptions* options) { m_pProgramOptions = options; }
  void SetDocManager(CDocManager* manager) { m_pDocManager = manager; }
  // The loop and the view window that batch results are posted to.
  void SetViewWindow(IEventLoop* loop, WindowHandle view) {
    m_pLoop = loop;
    m_hView = view;
  }

  // ---- CDocument ----
  bool OnNewDocument();
  bool OnOpenDocument(const std::string& path) override;
  std::string GetOpenError() const override { return m_sOpenError; }
  bool SaveModified() override;
  bool IsIdle() const override;
  void Step() override { ConvertNextRecord(); }
  // After each run of steps: the progress display follows m_nProgress.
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
  // formats of its file): the first is taken when the scan ends, each next
  // one when a conversion ends. May be null.
  void SetConversionQueue(IConversionQueue* queue) { m_pQueue = queue; }
  // The document works: it scans, or a conversion or one of its stages runs.
  bool IsBusy() const;
  // Before the menu batch starts a format on this document: what an earlier
  // step left set is cleared.
  void PrepareMenuBatchOutput(EOutputFormat format);

  // ---- opening and channel selection ----
  void UpdateProgress(int percent) override;
  void ComputeMaxSamplingRate();
  int CountChannelsAndPorts() const override;
  void ClearChannelMarks() override;
  void ApplyConverterChannels() override;
  void ApplyBatchPinLists();
  // numbers: the command-line channel list (empty: no restriction). Returns
  // the number of channels and ports left selected.
  int ApplyCommandLineChannels(const std::vector<uint32_t>& numbers);
  // The dialogs of the Options and Information menus (SorvaleDocDialogs.cpp).
  void OnAnalogInput();
  void OnInputDefinition();
  void OnScanning();
  void OnMatlabOptions();
  // Asks the main frame for the next file of the menu batch.
  void RequestNextBatchFile();
  bool IsBatchFree() const { return !m_bBatchBusy; }
  bool IsScanDone() const { return m_bScanDone; }
  void SetStatusId(int id) { m_nStatusId = id; }
  const std::string& GetOutputFolder() const override { return m_sOutputFolder; }
  void SetOutputFolder(const std::string& folder) override { m_sOutputFolder = folder; }
  // The output path of the next batch text/matrix/MATLAB command (the view prepares it).
  void SetOutputPath(const std::string& path) override { m_sOutputPath = path; }
  const std::string& GetOutputPath() const override { return m_sOutputPath; }
  const std::string& GetStreamPath() const override;

  // ---- the step and the text outputs ----
  void ConvertNextRecord();
  void Log(const std::string& message, const std::string& name) override;
  int AskContinueCorrupted();
  void CloseAfterConversion();
  // Stops the running conversion and removes what it has written so far.
  void AbandonConversion();
  bool IsCloseRequested() const override { return m_bCloseRequested; }
  void StartNextConverterFormat() override;
  // A text (or sound) file is written.
  bool HasTextFile() const;
  bool IsSoundOutput() const;

  // Results of batch steps taken so far (the first of each step; later ones are dropped).
  int GetLastBatchResult() const { return m_nLastBatchResult; }
  // Whether any step of this document's batch work failed.
  bool HadBatchError() const { return m_bHadBatchError; }
  int GetBatchResultCount() const { return m_nBatchResultCount; }

  // ---- the recording and the conversion's state, as callers read them ----
  const std::string& GetSourcePath() const override { return m_sSourcePath; }
  CRecordFile* RecordFile() const override { return m_pRecordFile.get(); }
  CSetBoards* Boards() const override { return m_pBoards.get(); }
  // The scan's channel table (number and first time stamp per channel).
  CScanTable& ChannelTable() override { return m_aChannelTable; }
  int16_t ChannelTableCount() const { return m_nChannelTableCount; }
  // The header record's values.
  bool IsHeaderRead() const { return m_bHeaderRead; }
  uint16_t AppVersion() const override { return m_wAppVersion; }
  int32_t MapFormat() const { return m_nMapFormat; }
  const std::string& RecordingProgram() const override { return m_sRecordingProgram; }
  const std::array<uint8_t, 4>& RecordingTime() const override { return m_abRecTime; }
  const std::array<uint8_t, 4>& RecordingDate() const override { return m_abRecDate; }  // day, month, year (u16)
  double StartTime() const override { return m_dStartTime; }
  double EndTime() const override { return m_dEndTime; }
  int32_t EraseRows() const { return m_nEraseRows; }
  // Where the step reads, the data section's length, and the progress shown.
  int64_t Position() const override { return m_nPosition; }
  int64_t DataStart() const override { return m_nDataStart; }
  int64_t DataLength() const override { return m_nDataLength; }
  int16_t Progress() const override { return m_nProgress; }
  void SetProgress(int16_t percent) override { m_nProgress = percent; }
  bool IsScanning() const override { return m_bScanning; }
  bool IsConverting() const override { return m_bConverting; }
  // A report line was given for this document.
  bool HasReported() const { return m_bReported; }
  // The next step stops the conversion and closes the document.
  void RequestClose() { m_bCloseRequested = true; }
  // The channel of a sequential MATLAB pass and its row in the channel table (-1: all channels).
  int32_t SequentialIndex() const override { return m_nSequentialIndex; }
  AChannel* SequentialChannel() const override { return m_pSequentialChannel; }
  void SetSequentialPass(int32_t index, AChannel* channel) {
    m_nSequentialIndex = index;
    m_pSequentialChannel = channel;
  }
  // The range the writer engine runs over, the master rate it is counted in,
  // and how far a finished scan took it (ForgetScannedRange: as after a scan
  // that stopped early).
  CTimeRange& TimeRange() override { return m_timeRange; }
  float MaxRateKHz() const override { return m_fMaxRateKHz; }
  void SetMaxRateKHz(float rate) { m_fMaxRateKHz = rate; }
  int64_t RangeScannedTo() const { return m_nRangeScannedTo; }
  void ForgetScannedRange() { m_nRangeScannedTo = -1; }

  // Which output writes. The step goes over every output in the families'
  // order (BlockOutputs, ConvertNextRecord's own steps, OnMarkRecord,
  // OnResyncFailed, EndOfData, AbandonOutputs, IsBusy); only the stream
  // records (the text output's stream file, the MATLAB export's messages)
  // and a full disk under the text file are handled per family.
  bool HasMatrixFile() const;
  bool HasEngine() const;
  bool HasWaveSet() const;
  bool HasConverter() const;

  // ---- writer-engine conversions (app/outputs/EngineOutput, PipelineOutput) ----
  void OnSplitConvert();
  // The engine's object (made on first use).
  CEngineOutput& Engine();
  // walked: the channel a board walk found for the item, when it has one.
  void TrackTimeRange(int16_t channel, int32_t count, const uint8_t* block, const AChannel* walked = nullptr);
  // Widens the range by each channel item a walk hands it.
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
    CSorvaleDoc& doc;
  };
  // The scan of a board block, with the time range taken on the same walk.
  void ScanBoardBlock(int16_t board, const SMapWords& items);
  // The range is read only by the writer engine: it is taken while scanning,
  // and during an engine conversion from the records the scan did not see
  // (the recording went on after the scan, or the scan was stopped).
  bool TracksTimeRange() const {
    return m_bScanning || (HasEngine() && m_nPosition > m_nRangeScannedTo);
  }
  // Walks a board block's items as the demultiplexer does (control items
  // included); channel items widen the range.
  void TrackBoardBlockTimes(int32_t count, const uint8_t* items, int16_t boardNumber = 1);

  // ---- WAVE (app/outputs/WaveOutput) and sound (app/outputs/TextOutput) ----
  void OnSaveAsSound();
  CSetWaveFileChannels* GetWaveChannels() const;

  // ---- MATLAB export (app/outputs/MatlabOutput) ----
  bool MatlabActive() const;
  // The export's object (made on first use) and its state.
  CMatlabOutput& Matlab();
  CMatlabOutput::EState MatlabState() const;

  // ---- matrix conversions (app/outputs/MatrixOutput) ----
  void OnMatrixToText();
  void OnMapToTextMatrix();
  // The text stage of a matrix conversion writes its rows.
  bool IsMatrixToText() const;

 private:
  // Opening.
  bool ReadHeaderPass();
  void BuildChannelTable();
  bool AnyOutput() const;
  // The step.
  void DispatchRecord(const SRecordView& record);
  void OnChannelRecord(const SRecordView& record);
  bool OnBoardRecord(const SRecordView& record);
  void OnMarkRecord(const SRecordView& record);
  void OnStreamRecord(const SRecordView& record);
  // A damaged record: asks, then goes on at next (the next sound board
  // block; 0 when there is none) or ends the data.
  void OnCorruptedRecord(int64_t next);
  void OnResyncFailed();
  void EndOfData();
  void EndOfScan();
  // Writer engine and WAVE set: their part of the step and of the end of the data.
  // A stream record ('E') goes to the engine as it stands.
  void UpdateStepProgress();
  void ReportDiskFull();
  // Back to the start of the recording for a pass: the scan reads ahead on
  // more threads than a conversion.
  void RewindRecording() override;
  // Channels and ports selected for export.
  int CountExportedItems() const override;
  // Text outputs.
  // Closes the text and stream files without a report.
  void ForgetTextFiles() override;
  void EndSoundMode() override;
  // The text writer could not write.
  bool TextFailed() const;

 public:
  // Drops every output being written (text, stream, sound, matrix, MATLAB,
  // WAVE, writer engine, pipeline) without finishing it: none is left under its name,
  // and a file of that name from before stays as it was. Outputs already
  // finished are not touched.
  void AbandonOutputs();

 private:
  // " - incomplete: ..." when the running conversion lost data at damaged
  // records, else "".
  std::string DataLossNote() const override;
  // One result of a batch step (the first since the step began).
  void BeginBatchStep() override {
    m_resultGate.Open();
    m_eDataLoss = EDataLoss::eNone;
  }
  void PostBatchResult(int result) override;
  // Whether the menu batch runs.
  static bool BatchMode();

  // What a block is handed to; board blocks of a sequential MATLAB pass
  // reach only that pass's channel.
  SBlockOutputs BlockOutputs(bool boardBlock = false) const;
  // An output could not write and ends the data.
  bool OutputEndsData() const;

  // ---- members ----
  std::string m_sSourcePath;
  std::unique_ptr<CRecordFile> m_pRecordFile;
  std::unique_ptr<CSetBoards> m_pBoards;
  CScanTable m_aChannelTable;
  int16_t m_nChannelTableCount = 0;
  uint16_t m_wAppVersion = 0;
  std::array<uint8_t, 4> m_abRecTime{};
  std::array<uint8_t, 4> m_abRecDate{};  // day, month, year (u16)
  uint16_t m_wWeekday = 0;
  double m_dStartTime = -1.0;
  double m_dEndTime = -1.0;
  int32_t m_nEraseRows = -1;
  int32_t m_nMapFormat = 1;
  std::string m_sRecordingProgram;
  bool m_bHeaderRead = false;
  int64_t m_nPosition = 0;
  int64_t m_nDataStart = 0;
  int64_t m_nDataLength = 0;
  int16_t m_nProgress = 0;
  float m_fMaxRateKHz = 0.0f;
  // The range the writer engine runs over, in master samples.
  CTimeRange m_timeRange;
  // A finished scan took the range of every record ending at or before this
  // position; -1 before that.
  int64_t m_nRangeScannedTo = -1;
  bool m_bScanning = false;
  bool m_bScanned = false;
  bool m_bScanDone = false;
  bool m_bConverting = false;
  bool m_bOutputsReady = false;
  // Where the document's step stands: outside, inside, or stopped in batch
  // mode with the document waiting to be closed.
  enum class EStepState { eIdle, eStepping, eStoppedInBatch };
  EStepState m_eStepState = EStepState::eIdle;
  bool m_bCloseRequested = false;
  bool m_bAskingToClose = false;  // the close question is up: no step until it is answered
  bool m_bContinueCorrupted = false;
  bool m_bReported = false;
  bool m_bBatchBusy = false;
  int32_t m_nStatusId = 0;
  std::string m_sOutputFolder;

  std::string m_sOutputPath;
  // The channel of a sequential MATLAB pass (board blocks reach only it), and its row in the channel table.
  int32_t m_nSequentialIndex = -1;
  AChannel* m_pSequentialChannel = nullptr;

  ISorvaleDocHost* m_pHost = nullptr;
  const SCreateOptions* m_pProgramOptions = nullptr;
  // The request being converted, and the driver's list the next ones come from.
  SConversionRequest m_request;
  IConversionQueue* m_pQueue = nullptr;
  CDocManager* m_pDocManager = nullptr;
  IEventLoop* m_pLoop = nullptr;
  WindowHandle m_hView = kNoWindow;
  CStepResultGate m_resultGate;
  // Data the running conversion lost (EDataLoss).
  EDataLoss m_eDataLoss = EDataLoss::eNone;
  // Keeps the graver of the loss noted and this one (none while scanning).
  void NoteDataLoss(EDataLoss loss);
  // Items the model left out so far, by cause; NoteBlockLoss notes what it
  // left out of the block just handed to it.
  struct SItemCounts {
    uint64_t undecoded = 0, outside = 0, colliding = 0;
  };
  SItemCounts ItemCounts() const;
  void NoteBlockLoss(const SItemCounts& before);
  // Whether the recording ended with its end mark when it was opened.
  bool m_bClosedRecording = false;
  std::string m_sOpenError;
  int m_nLastBatchResult = 0;
  bool m_bHadBatchError = false;
  int m_nBatchResultCount = 0;
  int m_nShownProgress = -1;
  // The output objects, one per family, made on first use; at most one runs.
  template <class T>
  T& Output() {
    std::unique_ptr<IDocumentOutput>& slot = m_outputs[static_cast<size_t>(T::kFamily)];
    if (!slot) slot = MakeOutput<T>(*this);
    return static_cast<T&>(*slot);
  }
  template <class T>
  T* FindOutput() const {
    return static_cast<T*>(m_outputs[static_cast<size_t>(T::kFamily)].get());
  }
  void ClearTextMatrixStage() override;
  std::array<std::unique_ptr<IDocumentOutput>, kOutputFamilyCount> m_outputs;
  CConversionStart m_prologue{*this};

  // ---- what the outputs see of the document (IConversionContext) ----
  uint16_t Weekday() const override { return m_wWeekday; }
  void SetPosition(int64_t position) override { m_nPosition = position; }
  void SetDataLength(int64_t length) override { m_nDataLength = length; }
  void SetScanning(bool scanning) override { m_bScanning = scanning; }
  void SetConverting(bool converting) override { m_bConverting = converting; }
  bool OutputsReady() const override { return m_bOutputsReady; }
  void SetOutputsReady(bool ready) override { m_bOutputsReady = ready; }
  bool IsBatchBusy() const override { return m_bBatchBusy; }
  void SetBatchBusy(bool busy) override { m_bBatchBusy = busy; }
  void EndStep() override { m_eStepState = EStepState::eIdle; }
  void SetSequentialIndex(int32_t index) override { m_nSequentialIndex = index; }
  void SetSequentialChannel(AChannel* channel) override { m_pSequentialChannel = channel; }
  EDataLoss DataLoss() const override { return m_eDataLoss; }
  void SetDataLoss(EDataLoss loss) override { m_eDataLoss = loss; }
  void MarkModified(bool modified) override { SetModifiedFlag(modified); }
  const SConversionRequest& Request() const override { return m_request; }
  SConversionSettings Settings() const override;
  CConversionStart& Prologue() override { return m_prologue; }
  ISorvaleDocHost* Host() const override { return m_pHost; }
  bool InBatchMode() const override { return BatchMode(); }
  void PostToMainFrame(uint32_t message) override;
  IDocumentOutput& OutputOf(const SOutputFamily& family) override;
  IDocumentOutput* FindOutputOf(EOutputFamily family) const override {
    return m_outputs[static_cast<size_t>(family)].get();
  }
};
