#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/LoggingListener.h"
#include "filters/ChannelNewNumAndSamplingRate.h"
#include "filters/MergeSelection.h"
#include "merging/MergeRow.h"
#include "merging/MergeRunSlot.h"
#include "merging/MergeScan.h"
#include "platform/SetNaming.h"
#include "platform/TempFile.h"

class CFilterFileLsm;
class COutputRegister;
class CFilterLoggingHandler;
class CFilterMerging;
class CPipe;
class IShellServices;

// Run states, valued as the merging dialog keeps them.
enum class EMergeState : int {
  eScanning = 0,
  eIdle = 1,
  eDone = 2,
  eMerging = 3,
};

// What a merge run is told by its dialog.
struct SMergeSettings {
  std::string m_sOutputFolder;
  std::string m_sOutputFile;
  int m_nMaxFileSize = 0;   // MB; 0 no limit
  int m_nMaxFileTime = 0;   // minutes; 0 no limit
  EMergeMode m_eMode = EMergeMode::eParallel;
  bool m_bUseFirstFileStart = false;
};

// The outputs the merged recording gets, from "merge.ini" in the program folder.
struct SMergeSaveOptions {
  bool m_bPlx = false;
  int m_nStrobedPort = 0;
  bool m_bSmr = false;
  bool m_bMap = true;
};

// One input of the merge pipeline: a list-file source feeding its own pipe.
struct FileFilterManager {
  std::unique_ptr<CFilterFileLsm> m_pReader;
  std::string m_sListPath;
  CTempFile m_listFile;  // the run's own list file of a map or mpx input
  std::unique_ptr<CPipe> m_pPipe;
  int m_nProgress = 0;
  int m_bFinished = 0;
  double m_dShift = 0;  // s
  // "(<recording>)Output incomplete: ..." for the first thing the reader
  // could not pass on; the merge goes on without it.
  std::string m_sReadProblem;
};

// The caption of a message refusing the output name.
inline constexpr const char* kInvalidOutput = "Invalid Output File";

// What a merge of the rows reads: each row's file, and the recordings a list
// row names.
std::shared_ptr<COutputRegister> MergeInputs(const std::vector<SDataFileInfo>& rows);
// Why a merge may not write its outputs over the files of the set under the
// output name (which the run replaces or removes): the text naming the first
// of them that is a file the merge reads, and that file; "" when none is.
std::string MergeOutputRefusal(const COutputRegister& inputs, const std::vector<std::string>& outputSet);

// One merge run over the dialog's rows: the scan, then a pipeline of one
// list-file source per recording, the merger and the writer sink, stepped by
// the dialog's 5 ms timer. One run goes at a time in its slot.
class CMergeRun : public CLoggingListener {
 public:
  static constexpr int kStepsPerTick = 20;
  static constexpr int kTimerMs = 5;
  static constexpr uint32_t kPipeBlockSize = 100000;
  static constexpr int kTickBudgetMs = 50;

  // slot: shared with the other runs of the program; null for a slot of the run's own.
  CMergeRun(std::vector<SDataFileInfo>& rows, IShellServices& shell, CMergeRunSlot* slot = nullptr);
  ~CMergeRun() override;
  CMergeRun(const CMergeRun&) = delete;
  CMergeRun& operator=(const CMergeRun&) = delete;

  // The channel selection handed to every reader (emptied at every end of a run).
  std::vector<SMergeFileInfo>& Selection() { return m_aSelection; }

  // Starts a run over the rows (the checks of the dialog already passed).
  // False (after a message) when another run of the slot is in progress or
  // "merge.ini" cannot be read.
  bool Start(const SMergeSettings& settings);
  // Stops a run: asks whether to keep the merged files unless the scan
  // failed; false when the user cancelled the stop.
  bool Stop();
  // One tick of the timer: up to 20 steps, fewer when they take long, so
  // that the window answers between ticks.
  void OnTimer();
  void MergeStep();
  // Steps taken since the run started (a step while paused takes none).
  int GetStepCount() const { return m_nSteps; }

  EMergeState GetState() const { return m_eState; }
  bool IsRunning() const { return m_eState != EMergeState::eIdle; }
  int GetProgress() const { return m_nProgress; }
  const std::string& GetStatusText() const { return m_sStatus; }
  const std::string& GetCurrentOutput() const { return m_sCurrentOutput; }
  // The outputs of the last run that completed (empty after a stop or a failure).
  const std::vector<std::string>& GetMadeOutputs() const { return m_aMade; }
  const std::vector<std::string> GetListPaths() const;

  // The run's own temporary list file of one input: a new uniquely named file
  // holding the path, removed with the input; false (after a message) when
  // none could be made.
  bool CreateTempListFile(const std::string& recording, const char* prefix, CTempFile& list);
  // Number of lines of all inputs' list files; 0 when one cannot be read.
  int CountListLines() const;

  // CLoggingListener
  void OnFileOpened(const char* fileName, uint32_t timeStamp) override;
  void OnFileClosed(const char* fileName, uint32_t timeStamp) override;

 private:
  int BuildMergeObjects();
  // 1 when every input's channel map is made; 0 when one cannot be read;
  // -1 when a shift cannot be applied (its message is shown).
  int ScanAllLists();
  // Side by side, two inputs must not give one new channel number.
  int CheckChannelClashes();
  int InitializeObjects();
  int ReleasePipeline();
  void StepMerging();
  // Ends a completed or failed run.
  void EndRun(const std::string& status);
  // Closes the outputs; false (after a message) when the writer failed.
  bool CloseOutputs();
  // The files the run wrote keep their temporary names until the run keeps
  // them. Gives them their names (the list file last); false after a message.
  bool CommitOutputs();
  // Drops every file of the run (map, Plexon and list file): none has its
  // name, so the earlier merged set stays whole.
  void DiscardOutputs();
  void Fail(const std::string& text);
  // Remembers the writer's list file of the merged files.
  void NoteListFile();

  std::vector<SDataFileInfo>& m_rows;
  IShellServices& m_shell;
  CMergeScan m_scan;
  SMergeSettings m_settings;
  SMergeSaveOptions m_saveOptions;
  EMergeState m_eState = EMergeState::eIdle;
  bool m_bInStep = false;
  bool m_bPaused = false;  // while Stop asks what to keep
  FEarlierFiles m_fnEarlierSet;  // finds the merged set the run replaces, as a whole
  std::shared_ptr<COutputRegister> m_pInputs;  // what the run reads: no output replaces it
  std::string m_sUnsyncedNote;  // the line of a set named whose folder could not be synced
  bool m_bOutputOpened = false;
  int m_nSteps = 0;
  std::string m_sListFile;  // the list file of the merged files, once made
  CMergeRunSlot m_ownSlot;
  CMergeRunSlot* m_pSlot;
  bool m_bHoldsSlot = false;  // this run holds the slot
  int m_nProgress = 0;
  std::string m_sStatus;
  std::string m_sCurrentOutput;
  std::vector<std::string> m_aFinished;
  std::vector<std::string> m_aMade;
  std::vector<SDataFileInfo> m_aRowsBefore;  // the rows as the run found them
  std::vector<SMergeFileInfo> m_aSelection;

  std::vector<FileFilterManager> m_aInputs;
  std::unique_ptr<CFilterLoggingHandler> m_pSink;
  std::unique_ptr<CFilterMerging> m_pMerger;
  std::unique_ptr<CPipe> m_pOutputPipe;
  CMergeChannelMaps m_maps;
};
