#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "filters/FilterContDigitSpikeDetection.h"
#include "filters/FilterDisplay.h"
#include "filters/FilterFileMap.h"
#include "filters/FilterRMSSpikeDetection.h"
#include "platform/TempFile.h"
#include "postprocessing/DisplayRecordQueue.h"
#include "postprocessing/PostProcessingParams.h"
#include "postprocessing/SpikeStatistics.h"
#include "recording/OutputFormats.h"

class CChannelRows;
class CPostProcessingChannel;
class CConversionWorkspace;
class COutputRegister;
class IShellServices;
class CFilterFileLsm;
class CFilterOnLineToOffLineTagging;
class CFilterSorter;
class CFilterLoggingHandlerMapping;
class CPipe;

// The dialog's message to itself when the workspace does not match the rows.
inline constexpr unsigned kWmTemplateMismatch = 0x500;
// The segmentation-results window's run-state requests (codes 0 to 5).
inline constexpr unsigned kWmSpikesShowState = 0x508;

// What the run needs of the segmentation-results window.
class ISpikesWindow {
 public:
  virtual ~ISpikesWindow() = default;
  virtual void Init(const CFilterRMSSpikeDetectionParams& rms, const CFilterContDigitSpikeDetectionParams& contDigit,
                    const std::string& workspacePath) = 0;
  // Uses the 'd' and 'L' records of the segmented channels of the entries
  // given to Init; a run whose passes a worker makes hands it no others.
  virtual int OnDisplayRecord(const uint8_t* record) = 0;
  // Records taken together, oldest first: what OnDisplayRecord of each in
  // turn would show.
  virtual void OnDisplayRecords(const std::vector<const uint8_t*>& records) {
    for (const uint8_t* record : records) OnDisplayRecord(record);
  }
  // The continuous-digital entries with the unit templates the user edited.
  virtual const CFilterContDigitSpikeDetectionParams& GetEditedParams() const = 0;
  // False once the user closed the window: records are no longer kept for it.
  virtual bool IsOpen() const { return true; }
  // The run the window was started on has ended.
  virtual void OnRunEnded() {}
};

// A recording's post-processing output of the format in the folder:
// "<folder>/<the recording's name>Post<the format's extension>".
std::string PostProcessingOutputPath(const std::string& folder, const std::string& recording, EOutputFormat format);

// Run states, valued as the dialog keeps them.
enum class EPostProcessingState : int {
  eStartRequested = 0,
  eIdle = 1,
  eFinished = 2,
  eRunning = 3,
  ePaused = 4,
};

// One post-processing run over the checked map files: the list-file source,
// continuous-digital and RMS detection, tagging, sorter, display tap and the
// writer sink, configured from the workspace and the channel rows. The
// passes over the chain run in one loop, on the caller's thread (the
// headless run, RunToEnd) or on a worker thread that the window's timer
// starts and ends (Poll); the start's checks and questions, the building of
// the chain and the end of the run (its report lines and messages) are on
// the caller's thread in both. Each recording's outputs take their names
// when they are all closed whole; a stop, or a failure to write them, drops
// those not yet named. One run exists at a time; an owner that goes during a
// run ends it as a stop would.
class CPostProcessingRun : public CFilterDisplayListener {
 public:
  static constexpr int kPipeBlockSize = 20000;

  CPostProcessingRun(CConversionWorkspace& workspace, CChannelRows& rows, IShellServices& shell);
  ~CPostProcessingRun() override;
  CPostProcessingRun(const CPostProcessingRun&) = delete;
  CPostProcessingRun& operator=(const CPostProcessingRun&) = delete;

  // The checked rows of the file list, in list order.
  void SetCheckedFiles(const std::vector<std::string>& paths) { m_aCheckedFiles = paths; }
  // The list file the rows come from ("": the source folder's own recordings).
  void SetSourceList(const std::string& listPath) { m_sSourceList = listPath; }
  // The checked files the last start kept: each reads as a recording with
  // the channels of the first (the others are named among the failures).
  const std::vector<std::string>& GetPlayedFiles() const { return m_aPlayedFiles; }
  void SetSpikesWindow(ISpikesWindow* window) { m_pSpikesWindow = window; }
  void SetShowSegmentation(int show) { m_nShowSegmentation = show; }
  // Called on the worker's thread once its passes have ended, so that the
  // window's thread ends the run without waiting for its next look.
  void SetWorkerEndCall(std::function<void()> call) { m_workerEndCall = std::move(call); }

  // Starts a run when idle (checks, question, list file; true when it
  // started), else asks the running one to stop: its last pass, then its
  // end, the outputs of the recording being written dropped.
  bool OnStartStop();
  // Ends a run at once, as Stop would after its last pass; used when the
  // owner goes.
  void StopNow();
  // One step on the caller's thread: the building of the chain, a pass over
  // it, or the end of the run. Nothing while a worker makes the passes.
  void RunStep();
  // A started run to its end on the caller's thread: the chain built, the
  // passes, the end.
  void RunToEnd();
  // The window's timer: at the first tick of a run builds the chain here,
  // then leaves the passes to a worker thread and only then makes or starts
  // the segmentation-results window (its records wait in the queue); hands the records the worker
  // queued for the segmentation-results window to it; once the worker has
  // ended, ends the run here.
  void Poll();
  // How many bytes of records the worker may queue ahead of the window.
  void SetDisplayQueueCapacity(size_t bytes) { m_displayQueue.SetCapacity(bytes); }
  // A worker thread makes the passes now.
  bool HasWorker() const { return m_worker.joinable(); }
  // The worker queues records for the segmentation-results window, which
  // the window's timer hands over.
  bool QueuesDisplayRecords() const { return m_eDisplayRoute == EDisplayRoute::eQueue; }
  // The last look at the queue found records to hand over.
  bool HandedDisplayRecords() const { return m_bHandedRecords; }
  // 0 resume, 1 pause, 2 and 5 start/stop, 3 take the edited templates, 4 as 0.
  int OnSpikesShowState(unsigned code);
  void ApplyEditedTemplates();
  uint16_t NextSpikeChannelId();

  EPostProcessingState GetState() const { return m_eState.load(); }
  bool HasGraph() const { return m_pSource != nullptr; }
  const std::string& GetListFile() const { return m_listFile.Path(); }
  // The progress and the current file, as the last pass left them.
  int GetPercent() const { return m_nPercent.load(); }
  std::string GetStatusText() const;
  // The statistics the detection stages reported so far (the last text of
  // each channel, parsed here).
  CStatisticsStore GetStatistics() const;
  // Counts the statistics texts received, so that a display knows when to refresh.
  uint64_t GetStatisticsRevision() const { return m_uStatisticsRevision.load(); }
  // The first failure of the source or the sink in the last run ("" when none):
  // the run goes on after it, as a user would see; unattended callers stop.
  // The failures are read once the run has ended.
  const std::string& GetFailure() const { return m_sFailure; }
  // Every distinct failure of the last run, in the order they came, one per
  // file and cause (recordings left out at the start first); each names the
  // file, the channel where one is concerned, and the cause.
  const std::vector<std::string>& GetFailures() const { return m_aFailures; }
  // How many of the first failures were already shown in a box of their own.
  size_t GetPromptedFailureCount() const { return m_nPromptedFailures; }

  // CFilterDisplayListener
  void OnStatistics(const char* text) override;
  int OnDisplayRecord(const uint8_t* record) override;

 private:
  bool CheckStart();
  // Keeps the checked files that can be played on the first one's
  // definitions, noting the others; false (after a box) when none is left.
  bool ChooseRecordings();
  // The checked files, each recording once: a repeat is named and left out.
  std::vector<std::string> EachRecordingOnce();
  // A recording whose outputs the run may not write (one would replace a
  // recording the run reads, or an output of a recording before it) is left
  // out with its line; false (after a message) when none is left.
  bool ClaimOutputs();
  // Some recording is left to play; else the failures are shown (false).
  bool SomeRecordingPlays();
  // The rows (and the workspace's comparison) from the recordings played;
  // false (after a box) when the workspace does not match them.
  bool TakeRowsOfPlayedRecordings();
  // Refuses detection settings that a stage could not run, naming channel and key.
  bool CheckDetectionSettings();
  // Why some segments of a row segmented by online detections would have
  // left the detection buffer before they are cut, or could never be cut (an
  // offset beyond a count of samples), naming the key; "" when none would.
  std::string ReachProblem(const CPostProcessingChannel& row, const SPostProcessingParams& p) const;
  // The failures the stages stored during the last pass, told in words.
  void NoteStageFailures(int sourceStatus);
  std::string CurrentRecording() const;
  // The recordings played that lost data, each with its gravest loss: damaged
  // records the source passed over, events the writer could not place.
  std::vector<CFilterFileMap::SRecordingLoss> RecordingLosses() const;
  // The chain made and configured: running, or idle after a failure told.
  void Build();
  // One pass over the chain; the end of the recordings finishes the run, a
  // failure of the writer ends it.
  void Pass();
  // Passes until the run finishes, fails or is stopped (a stopped run makes
  // one last pass); while paused it waits.
  void RunPasses();
  // RunStep; the window is left for the caller to start after the build.
  void Step(bool windowAtBuild);
  void StartWorker();
  // The segmentation-results window, made or started on this run's
  // channels once the chain is built: with the chain when the caller's
  // thread makes the passes, after the worker started when a worker does.
  void OpenSpikesWindow();
  // The records the worker queued, to the segmentation-results window.
  void DeliverDisplayRecords();
  // After the last pass: idle, the outputs closed, the chain gone.
  void FinishRun();
  void SetState(EPostProcessingState state);
  bool CreateFilters();
  bool ConfigureFilters();
  void DeleteFilters();
  // The fields every detection entry starts with, and a new spike channel id.
  void FillDetectionEntry(SDetectionChannelOptions& entry, const CConversionWorkspace& w,
                          const CPostProcessingChannel& row);
  void EndRun();
  // The line of the engine's failure: an output not written whole, or a
  // recording's outputs that could not take their names.
  std::string EngineFailureText() const;
  // Each recording a failure or a stop kept the run from: a failure of its
  // own after a failure, a report line after a stop.
  void NoteRecordingsNotReached();
  bool Refuse(const std::string& text, const char* caption = "Error");
  // Notes a failure once per key (the text when none is given: the same
  // cause met again at another place of a recording is not noted again).
  void NoteFailure(const std::string& text, const std::string& key = {});

  CConversionWorkspace& m_workspace;
  CChannelRows& m_rows;
  IShellServices& m_shell;
  ISpikesWindow* m_pSpikesWindow = nullptr;
  std::vector<std::string> m_aCheckedFiles;
  std::string m_sSourceList;
  std::vector<std::string> m_aPlayedFiles;
  std::shared_ptr<COutputRegister> m_pOutputs;  // what the run reads and the outputs it took
  uint32_t m_uStrobedPort = 0;
  int m_nShowSegmentation = 1;

  // Changed under m_stateMutex (a waiting worker hears of it), read anywhere.
  std::atomic<EPostProcessingState> m_eState{EPostProcessingState::eIdle};
  std::mutex m_stateMutex;
  std::condition_variable m_stateChanged;
  bool m_bTickGuard = false;
  CTempFile m_listFile;  // made at the start, removed at the end of each run
  uint16_t m_uSpikeChannelCounter = 10000;
  int m_nRecompute = 1;
  std::atomic<int> m_nPercent{0};
  mutable std::mutex m_progressMutex;
  std::string m_sStatusText;  // under m_progressMutex
  std::atomic<uint64_t> m_uStatisticsRevision{0};
  mutable std::mutex m_statisticsMutex;
  CStatisticsTexts m_statistics;  // under m_statisticsMutex
  // The segmentation-results window was started on this run's channels.
  bool m_bDisplayRecords = false;
  bool m_bSpikesWindowPending = false;  // the chain is built, the window not started yet
  // Where the display tap's records go: nowhere (no window, or the user
  // closed it), to the window at once (passes on the window's thread), or
  // into the queue (a worker's passes).
  enum class EDisplayRoute { eNone, eWindow, eQueue };
  std::atomic<EDisplayRoute> m_eDisplayRoute{EDisplayRoute::eNone};
  // The segmented channels of the window's entries, sorted: the only ones
  // whose records it uses, and so the only ones queued for it.
  std::vector<uint16_t> m_aShownChannels;
  CDisplayRecordQueue m_displayQueue;
  std::vector<const uint8_t*> m_displayBite;  // the records of one drain of the queue
  bool m_bHandedRecords = false;
  std::thread m_worker;
  std::atomic<bool> m_bWorkerDone{false};
  std::function<void()> m_workerEndCall;
  std::string m_sFailure;
  std::vector<std::string> m_aFailures;
  std::vector<std::string> m_aFailureKeys;
  bool m_bRunStarted = false;                 // a start was accepted; the run has not ended yet
  bool m_bEndedByFailure = false;             // the writer failed: the later recordings were not played
  std::atomic<bool> m_bStopRequested{false};  // Stop, or the owner going, ended the run
  size_t m_nPromptedFailures = 0;

  CFilterRMSSpikeDetectionParams m_rmsParams;
  CFilterContDigitSpikeDetectionParams m_contDigitParams;

  std::unique_ptr<CFilterLoggingHandlerMapping> m_pSink;
  std::unique_ptr<CFilterSorter> m_pSorter;
  std::unique_ptr<CFilterRMSSpikeDetection> m_pRms;
  std::unique_ptr<CFilterContDigitSpikeDetection> m_pContDigit;
  std::unique_ptr<CFilterOnLineToOffLineTagging> m_pTagging;
  std::unique_ptr<CFilterFileLsm> m_pSource;
  std::unique_ptr<CFilterDisplay> m_pDisplay;
  std::unique_ptr<CPipe> m_pipes[6];
};
