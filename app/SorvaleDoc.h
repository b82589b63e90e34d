#pragma once

// CSorvaleDoc: one open recording. Opening reads the header and the
// definitions into a board set and starts the scan pass; every conversion
// then runs as a state machine, one record per ConvertNextRecord, handing
// the records to the output objects of app/outputs/ (one per family, started
// through the output-format table's factories, at most one running).

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/OutputFormats.h"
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
class CSetWaveFileChannels;
struct CDlgSplitterData;
class CDlgSoundData;
class CEngineOutput;

// One entry per channel: its number and first time stamp (-1 until the scan meets it).
using SChannelTableEntry = SScanTableEntry;

// What the document needs of the main frame. Without a host (tests, a
// document on its own) report lines go straight to the shell services.
class ISorvaleDocHost {
 public:
  virtual ~ISorvaleDocHost() = default;
  // The main frame's window (report lines are sent to it), or none.
  virtual WindowHandle GetMainFrameWindow() const { return kNoWindow; }
  // The main frame's "convert all" run (the view prepared the output name).
  virtual bool IsConvertingAll() const { return false; }
  // Output folder of the command-line batch.
  virtual std::string GetBatchTargetFolder() const { return {}; }
  // The main frame's progress dialog row of a document.
  virtual void SetFileProgress(int /*statusId*/, int /*percent*/) {}
  // Opens every entry of a list file (a list never becomes a document);
  // false leaves it to the document manager.
  virtual bool OpenListFileEntries(const std::string& /*listPath*/) { return false; }
  // The multi-format converter's output formats of the current file (bits
  // 0 Wave, 1 CED, 2 Plexon, 3 Text, 4 Matrix, 5 MATLAB, 6 unused), or null
  // without a converter job.
  virtual uint32_t* GetConverterFormatBits() { return nullptr; }
  // The converter's channel choice of the current file: (check state, number).
  virtual std::vector<std::pair<int, int32_t>> GetConverterChannels() const { return {}; }
  virtual std::string GetConverterOutputFolder() const { return {}; }
  // Header lines of the text matrix.
  virtual SMatrixTextOptions GetMatrixTextOptions() const { return {}; }
  // Whether the binary matrix is deleted after its text stage (the menu batch sets it).
  virtual bool IsDeleteBinaryMatrix() const { return false; }
  // The menu batch's options (pin lists), or null.
  virtual const SBatchOptions* GetBatchOptions() const { return nullptr; }
  // The port code written to Plexon files as strobed events ("Strobe Event").
  virtual int GetStrobeEvent() const { return 12000; }
  // The Splitter dialog; false on Cancel. Without a face it runs with its
  // current values.
  virtual bool RunSplitterDialog(CDlgSplitterData& /*data*/) { return true; }
  // The sound dialog; false on Cancel. Without a face no target can be chosen.
  virtual bool RunSoundDialog(CDlgSoundData& /*data*/) { return false; }
  // The scan result list of a recording.
  virtual void RunScanInfoDialog(CSetBoards& /*boards*/) {}
  // The MATLAB export options (the recording's choices and the program's).
  virtual void RunMatlabOptionsDialog(CSetBoards& /*boards*/) {}
  // The read-only view of the boards and channels.
  virtual void RunAnalogInputDialog(CSetBoards& /*boards*/) {}
  // The channel selection and time range of a conversion.
  virtual void RunInputDefinitionDialog(int /*mapFormat*/, CSetBoards& /*boards*/) {}
};

class CSorvaleDoc : public CDocument {
 public:
  CSorvaleDoc();
  ~CSorvaleDoc() override;

  // Where the document reaches the rest of the program. Any may be null.
  void SetHost(ISorvaleDocHost* host) { m_pHost = host; }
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
  bool StartOutput(const SOutputFormat& format, EOutputStart start);
  bool StartOutput(EOutputFormat format, EOutputStart start) { return StartOutput(OutputFormat(format), start); }
  // The document works: it scans, or a conversion or one of its stages runs.
  bool IsBusy() const;
  // Before the menu batch starts a format on this document: what an earlier
  // step left set is cleared.
  void PrepareMenuBatchOutput(EOutputFormat format);

  // ---- opening and channel selection ----
  void UpdateProgress(int percent);
  void ComputeMaxSamplingRate();
  int CountChannelsAndPorts() const;
  void ClearChannelMarks();
  void ApplyConverterChannels();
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
  const std::string& GetOutputFolder() const { return m_sOutputFolder; }
  void SetOutputFolder(const std::string& folder) { m_sOutputFolder = folder; }
  // The output path of the next batch text/matrix/MATLAB command (the view prepares it).
  void SetOutputPath(const std::string& path) { m_sOutputPath = path; }
  const std::string& GetOutputPath() const { return m_sOutputPath; }
  const std::string& GetStreamPath() const;

  // ---- the step and the text outputs ----
  void ConvertNextRecord();
  void Log(const std::string& message, const std::string& name);
  int AskContinueCorrupted();
  void CloseAfterConversion();
  // Stops the running conversion and removes what it has written so far.
  void AbandonConversion();
  bool IsCloseRequested() const { return m_bCloseRequested; }
  void StartNextConverterFormat();
  // A text (or sound) file is written.
  bool HasTextFile() const;
  bool IsSoundOutput() const;

  // Results of batch steps taken so far (the first of each step; later ones are dropped).
  int GetLastBatchResult() const { return m_nLastBatchResult; }
  // Whether any step of this document's batch work failed.
  bool HadBatchError() const { return m_bHadBatchError; }
  int GetBatchResultCount() const { return m_nBatchResultCount; }

  // ---- the recording and the conversion's state, as callers read them ----
  const std::string& GetSourcePath() const { return m_sSourcePath; }
  CRecordFile* RecordFile() const { return m_pRecordFile.get(); }
  CSetBoards* Boards() const { return m_pBoards.get(); }
  // The scan's channel table (number and first time stamp per channel).
  CScanTable& ChannelTable() { return m_aChannelTable; }
  int16_t ChannelTableCount() const { return m_nChannelTableCount; }
  // The header record's values.
  bool IsHeaderRead() const { return m_bHeaderRead; }
  uint16_t AppVersion() const { return m_wAppVersion; }
  int32_t MapFormat() const { return m_nMapFormat; }
  const std::string& RecordingProgram() const { return m_sRecordingProgram; }
  const std::array<uint8_t, 4>& RecordingTime() const { return m_abRecTime; }
  const std::array<uint8_t, 4>& RecordingDate() const { return m_abRecDate; }  // day, month, year (u16)
  double StartTime() const { return m_dStartTime; }
  double EndTime() const { return m_dEndTime; }
  int32_t EraseRows() const { return m_nEraseRows; }
  // Where the step reads, the data section's length, and the progress shown.
  int64_t Position() const { return m_nPosition; }
  int64_t DataStart() const { return m_nDataStart; }
  int64_t DataLength() const { return m_nDataLength; }
  int16_t Progress() const { return m_nProgress; }
  void SetProgress(int16_t percent) { m_nProgress = percent; }
  bool IsScanning() const { return m_bScanning; }
  bool IsConverting() const { return m_bConverting; }
  // A report line was given for this document.
  bool HasReported() const { return m_bReported; }
  // The next step stops the conversion and closes the document.
  void RequestClose() { m_bCloseRequested = true; }
  // The channel of a sequential MATLAB pass and its row in the channel table (-1: all channels).
  int32_t SequentialIndex() const { return m_nSequentialIndex; }
  AChannel* SequentialChannel() const { return m_pSequentialChannel; }
  void SetSequentialPass(int32_t index, AChannel* channel) {
    m_nSequentialIndex = index;
    m_pSequentialChannel = channel;
  }
  // The range the writer engine runs over, the master rate it is counted in,
  // and how far a finished scan took it (ForgetScannedRange: as after a scan
  // that stopped early).
  CTimeRange& TimeRange() { return m_timeRange; }
  float MaxRateKHz() const { return m_fMaxRateKHz; }
  void SetMaxRateKHz(float rate) { m_fMaxRateKHz = rate; }
  int64_t RangeScannedTo() const { return m_nRangeScannedTo; }
  void ForgetScannedRange() { m_nRangeScannedTo = -1; }

  // Which output writes. Where the outputs join the step: BlockOutputs()
  // (what a block is handed to), ConvertNextRecord (their own steps: text
  // retry, pipeline poll, text matrix rows), OnMarkRecord and OnStreamRecord,
  // OnResyncFailed and EndOfData (closing and reports), OnCommand and
  // StartNextConverterFormat (the table's rows).
  bool HasMatrixFile() const;
  bool HasEngine() const;
  bool HasWaveSet() const;
  bool HasConverter() const;

  // ---- writer-engine conversions (app/outputs/EngineOutput, PipelineOutput) ----
  void OnSplitConvert();
  // The engine's object (made on first use).
  CEngineOutput& Engine();
  // 1 when the recording's channel blocks are too long for the engine's
  // Plexon writer (the pipeline converter's case).
  static int NeedsFilterConverter(const std::string& path);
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
  void OnCorruptedRecord(const SRecordView& record);
  void OnBadLengthRecord(const SRecordResult& result);
  void OnResyncFailed();
  // Ends the engine, WAVE and sound outputs of a conversion that cannot go
  // on; returns what became of them for the report line ("; ...").
  std::string EndOutputsAtResyncFailure(const char* cause);
  void EndOfData();
  void EndOfScan();
  // Writer engine and WAVE set: their part of the step and of the end of the data.
  // A stream record ('E') goes to the engine as it stands.
  void UpdateStepProgress();
  void ReportDiskFull();
  // Back to the start of the recording for a pass: the scan reads ahead on
  // more threads than a conversion.
  void RewindRecording();
  // Channels and ports selected for export.
  int CountExportedItems() const;
  // Text outputs.
  // Closes the text and stream files without a report.
  void ForgetTextFiles();
  void EndSoundMode();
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
  std::string DataLossNote() const;
  // One result of a batch step (the first since the step began).
  void BeginBatchStep() {
    m_resultGate.Open();
    m_eDataLoss = EDataLoss::eNone;
  }
  void PostBatchResult(int result);
  // Whether the menu batch runs.
  static bool BatchMode();

  // What a block is handed to; board blocks of a sequential MATLAB pass
  // reach only that pass's channel.
  SBlockOutputs BlockOutputs(bool boardBlock = false) const;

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
  CDocManager* m_pDocManager = nullptr;
  IEventLoop* m_pLoop = nullptr;
  WindowHandle m_hView = kNoWindow;
  CStepResultGate m_resultGate;
  // Data a conversion lost, the graver cause last: items whose time stamps
  // lie outside the recording, items of data blocks that could not be
  // decoded, damaged records skipped, a last record cut off by the end of a
  // closed file, a stop at damaged records, a read failure. A conversion that
  // lost data is reported as incomplete and ends its batch step with an error.
  enum class EDataLoss { eNone, eOutsideSpan, eUndecoded, eSkipped, eCutOff, eStopped, eReadError };
  EDataLoss m_eDataLoss = EDataLoss::eNone;
  // Keeps the graver of the loss noted and this one (none while scanning).
  void NoteDataLoss(EDataLoss loss);
  // Notes what the model left out of the block just handed to it.
  void NoteBlockLoss(uint64_t undecodedBefore, uint64_t outsideBefore);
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
    if (!slot) slot = std::make_unique<T>(*this);
    return static_cast<T&>(*slot);
  }
  template <class T>
  T* FindOutput() const {
    return static_cast<T*>(m_outputs[static_cast<size_t>(T::kFamily)].get());
  }
  void ClearTextMatrixStage();
  std::array<std::unique_ptr<IDocumentOutput>, kOutputFamilyCount> m_outputs;
  CConversionStart m_prologue{*this};
  friend class CConversionStart;
  friend class CMatrixOutput;
  friend class CMatlabOutput;
  friend class CWaveOutput;
  friend class CTextOutput;
  friend class CEngineOutput;
  friend class CPipelineOutput;
  friend class CDocHeaderWriter;
};
