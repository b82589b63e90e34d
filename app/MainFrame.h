#pragma once

// CMainFrame: the program's main window object. It keeps the program's
// settings (handed to each document), hands report lines on, and owns the
// drivers that convert more than one document (app/drivers/): the
// command-line batch, the menu batch, the slash-form MATLAB job, convert-all
// and the file-list conversions, the multi-format converter and the MATLAB
// import. Their entry points here hand on to them; they reach the frame
// through IDriverHost.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/SorvaleDoc.h"
#include "app/drivers/BatchOutcomes.h"
#include "app/drivers/CommandLineBatch.h"
#include "app/drivers/ConvertAllDriver.h"
#include "app/drivers/DriverHost.h"
#include "app/drivers/MatImportDriver.h"
#include "app/drivers/MenuBatch.h"
#include "app/drivers/MultiConverterDriver.h"
#include "app/drivers/SlashJob.h"
#include "dialogs/CreateOptions.h"
#include "dialogs/StatusDialog.h"
#include "platform/window/DocManager.h"
#include "platform/window/FrameWindow.h"

class CBatchModeObject;
class CDlgMatlabFile;

class CMainFrame : public CFrameWindow, public ISorvaleDocHost, private IDriverHost {
 public:
  CMainFrame(IEventLoop& loop, CDocManager& documents);
  ~CMainFrame() override;

  // Reads the settings file ("Strobe Event", MATLAB options, stream commands).
  void LoadSettings();
  // Writes them back. False when the file cannot be written.
  bool SaveSettings();

  // ---- ISorvaleDocHost ----
  WindowHandle GetMainFrameWindow() const override { return GetHandle(); }
  const SBatchOptions* GetBatchOptions() const override { return m_menuBatch.GetOptions(); }
  bool IsMenuBatchRunning() const override { return m_menuBatch.IsRunning(); }
  void StopMenuBatch() override { m_menuBatch.Stop(); }
  bool IsJobOpening() const override { return m_multiConverter.IsOpening(); }
  void SetFileProgress(int statusId, int percent) override;

  // ---- the program's options (handed to each document) ----
  SMatrixTextOptions GetMatrixTextOptions() const { return m_settings; }
  bool IsDeleteBinaryMatrix() const { return m_settings.m_bDeleteBinaryMatrix; }
  int GetStrobeEvent() const { return m_settings.m_nStrobeEvent; }
  void SetStrobeEvent(int strobeEvent) { m_settings.m_nStrobeEvent = strobeEvent; }

  // ---- creation ----
  // What timer 1 runs (a slice of steps of the busy documents; true while
  // some document is still busy) and what timer 2 runs (the window's
  // command states and the status panes).
  void SetStepper(std::function<bool()> stepper) { m_stepper = std::move(stepper); }
  void SetCommandUpdater(std::function<void()> updater) { m_commandUpdater = std::move(updater); }
  // Starts timers 1 and 2 (the window does when it is created). Timer 1
  // runs while documents are busy and stops when none is, so the program
  // has no wake-ups with nothing to do; the idle handler starts it again
  // when work comes. While the idle handler steps (the window's own loop
  // runs) the timer's ticks leave the work to it; under a dialog, whose
  // loop sends no idle calls, the timer steps, each slice followed by a
  // pause in which the dialog draws and takes input.
  void StartTimers();
  void KeepStepping();
  bool IsStepping() const { return m_bStepping; }
  // A step of some document is on the stack (it pumps the window's events).
  bool AnyDocumentInStep() const;
  // After the idle handler's slice (busy: some document still has work).
  void OnIdleSlice(bool busy);
  // The pause after a slice of timer 1 (a slice takes up to 20 ms): the
  // dialog's drawing and input, and a toolkit Yield, end within it.
  static constexpr uint32_t kStepPauseMs = 10;

  // ---- commands ----
  bool OnCommand(uint32_t id) override;
  bool OnUpdateCommand(uint32_t id, SCommandState& state) override;
  // No menu batch runs, some document is open and none is scanning or converting.
  bool IsConvertAllAvailable() const { return m_convertAll.IsAvailable(); }
  // Asks, then closes every document (a document that refuses stops it).
  void CloseAllWindows();
  // A map file to a Plexon file, both chosen by the user.
  void ConvertMapToPlexon();
  // The toolbar of a menu resource (2, 3 or 11): 1 when known, 0 otherwise.
  int SelectToolBar(int id);
  int GetToolBar() const { return m_nToolBar; }
  // The menu resource of the active document (2 without one; list documents too).
  int ActiveDocumentResource() const;

  // ---- progress dialog of the command-line batch ----
  using StatusDialogFactory = std::function<std::unique_ptr<IStatusDialog>(CMainFrame&)>;
  void SetStatusDialogFactory(StatusDialogFactory factory) { m_statusDialogFactory = std::move(factory); }
  // False when there is no dialog to make or it could not be created.
  bool CreateStatusDialog() override;
  void ResetFileProgress();

  // ---- the small dialogs (MainFrameDialogs.cpp) ----
  bool RunSplitterDialog(CDlgSplitterData& data) override;
  bool RunSoundDialog(CDlgSoundData& data) override;
  void RunScanInfoDialog(CSetBoards& boards) override;
  void RunMatlabOptionsDialog(CSetBoards& boards) override;
  void RunAnalogInputDialog(CSetBoards& boards) override;
  void RunInputDefinitionDialog(int mapFormat, CSetBoards& boards) override;
  // "Create Options ..." and "Stream Format Definition ...".
  void ShowOptions();
  void ShowStreamCommandOptions();
  bool OnDialogCommand(uint32_t id);
  // The command-line batch's progress window (CDlgStatus).
  std::unique_ptr<IStatusDialog> MakeStatusDialog();

  // ---- the command-line batch ----
  // Files (already expanded), the format index, the output folder and the
  // channel list. Starts opening the files one by one.
  // Entries of the line that name nothing to convert are reported and count
  // as failed; fromLists names the list each file came from ("" for none).
  void StartCommandLineBatch(const std::vector<std::string>& files, int format, const std::string& folder,
                             const std::vector<uint32_t>& channels, const std::vector<SDroppedEntry>& dropped = {},
                             const std::vector<std::string>& fromLists = {}) {
    m_commandLineBatch.Start(files, format, folder, channels, dropped, fromLists);
  }

  // ---- the menu batch and the slash-form job ----
  void RunBatch() { m_menuBatch.Run(); }
  void ValidateBatch() { m_menuBatch.Validate(); }
  void OnBatchNextFile() { m_menuBatch.OnNextFile(); }
  // Installs the menu batch's options (what its dialog does on OK).
  void SetBatchOptions(std::unique_ptr<SBatchOptions> options) { m_menuBatch.SetOptions(std::move(options)); }
  // The slash-form job of the command line, given its raw line: the program
  // runs it and ends with it.
  void StartSlashJob(const std::string& line);
  void OnCommandLineSlash(const std::string& line) { m_slashJob.Run(line); }
  bool IsSlashJob() const override { return m_bSlashJob; }
  // Idle stepping pauses while the menu batch closes and opens documents.
  bool IsIdleSuspended() const { return m_bSuspendIdle; }
  void SuspendIdle(bool suspend) override { m_bSuspendIdle = suspend; }

  // ---- convert all open documents ----
  // type 0 text, 1 text matrix (.mpx documents are left out with a warning).
  void ConvertAllOpen(int type) { m_convertAll.ConvertAllOpen(type); }
  void ConvertAllOpenToMatlab() { m_convertAll.ConvertAllOpenToMatlab(); }
  // The next document of the MatLab chain: 1 when one was sent on, 0 at the end.
  int OnConvertNextMatlab() { return m_convertAll.OnConvertNextMatlab(); }
  // Asks for a target folder and checks that it can be written; the test
  // path inside it ("aaa.aaa"), or "" when the user gave up.
  std::string ChooseWritableTargetFolder() { return m_convertAll.ChooseWritableTargetFolder(); }

  // ---- MATLAB import ----
  // Asks, lets the user choose the map file, imports the .mat file into it
  // with the "Matlab file" dialog and opens it when the import wrote it whole.
  void ConvertMatToMap(const std::string& matPath) { m_matImport.Start(matPath); }
  // Gives the import dialog its face (the GUI sets it); the face lives as
  // long as what it returns.
  using MatImportFaceMaker = CMatImportDriver::FaceMaker;
  void SetMatImportFaceMaker(MatImportFaceMaker maker) { m_matImport.SetFaceMaker(std::move(maker)); }
  CDlgMatlabFile* GetMatImportDialog() const { return m_matImport.GetDialog(); }

  // ---- batch dialogs (MainFrameBatchDialogs.cpp) ----
  // "Batch mode options ...": the batch dialog, which installs new options on OK.
  void ShowBatchOptions() { m_menuBatch.ShowOptions(); }
  // Whether the menu batch can run: not validating, items, a target folder, not running.
  bool IsBatchReady() const { return m_menuBatch.IsReady(); }
  // The batch dialogs' commands (the frame's OnCommand hands them on).
  bool OnBatchCommand(uint32_t id);
  bool OnUpdateBatchCommand(uint32_t id, SCommandState& state);

  // ---- list conversions ----
  // The open documents chosen in the file-list dialog (all of them, without
  // asking for a folder, when automatic) to text (type 0) or text matrix (1).
  void ConvertFileList(int type, bool automatic) { m_convertAll.ConvertFileList(type, automatic); }
  // The same to MATLAB, one document after the other.
  void ConvertFileListToMatlab(bool automatic) { m_convertAll.ConvertFileListToMatlab(automatic); }
  // Timer 20: the list conversion of the command-line format.
  void OnListConversionTimer() { m_convertAll.OnListConversionTimer(); }

  // ---- the multi-format converter ----
  // "Multi Format Converter ...": the dialog over a copy of the job; OK keeps
  // the dialog's job, Start also runs it.
  void ShowMultiConverterOptions() { m_multiConverter.ShowOptions(); }
  void RunMultiConverter() { m_multiConverter.Run(); }
  // Opens the job's next file that has formats left; ends the run after the last.
  void OnMultiConverterNext() { m_multiConverter.OnNext(); }
  // The job while it runs, else null.
  CBatchModeObject* GetRunningJob() const { return m_multiConverter.GetRunningJob(); }
  CBatchModeObject* GetBatchJob() const { return m_multiConverter.GetJob(); }

  // Exit status of an unattended run: 0 when every file gave its outputs,
  // 1 when any failed.
  int ExitStatus() const { return m_outcomes.ExitStatus(); }
  int Failures() const { return m_outcomes.Failures(); }

  // The program's options: the Options dialog's (matrix text header, binary
  // matrix, strobed port, MATLAB-compatible text) and the MATLAB export's.
  SProgramSettings m_settings;

 protected:
  intptr_t OnMessage(uint32_t message, uintptr_t wParam, intptr_t lParam, const std::string& text) override;
  void OnTimer(uint32_t id) override;
  void OnClose() override;

 private:
  // ---- IDriverHost ----
  CWindow& Window() override { return *this; }
  CDocManager& Documents() override { return m_documents; }
  std::vector<CSorvaleDoc*> SorvaleDocuments() const override;
  void ReportFrameLine(const std::string& line) override;
  void ShowCurrentFile(const std::string& path) override;
  CBatchOutcomes& Outcomes() override { return m_outcomes; }
  SProgramSettings& Settings() override { return m_settings; }
  std::string ActiveDocumentPath() const override;
  bool IsConverterRunning() const override { return m_multiConverter.IsBusy(); }

  void OnReportLine(const std::string& line);
  // Timer 1: a slice of steps unless the idle handler took the work.
  void OnStepTimer();

  // Some document stops its conversion at its next step and closes then.
  bool AnyCloseRequested() const;

  // Posts WM_CLOSE again for an Exit that waited for such documents.
  void ExitWhenClosed();

  CDocManager& m_documents;
  std::function<bool()> m_stepper;
  bool m_bTimersStarted = false;
  bool m_bStepping = false;
  // The idle handler stepped busy documents since timer 1's last tick.
  bool m_bIdleStepped = false;
  // Exit waits for documents that close at their next step.
  bool m_bExitPending = false;
  bool m_bSlashJob = false;
  bool m_bSuspendIdle = false;
  std::function<void()> m_commandUpdater;
  int m_nToolBar = 2;
  StatusDialogFactory m_statusDialogFactory;
  std::unique_ptr<IStatusDialog> m_pStatusDialog;

  CBatchOutcomes m_outcomes;
  CCommandLineBatch m_commandLineBatch{*this};
  CMenuBatch m_menuBatch{*this};
  CSlashJob m_slashJob{*this, m_menuBatch};
  CConvertAllDriver m_convertAll{*this, m_commandLineBatch, m_menuBatch};
  CMultiConverterDriver m_multiConverter{*this};
  CMatImportDriver m_matImport{*this};
};
