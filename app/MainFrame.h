#pragma once

// CMainFrame: the program's main window object. It keeps the settings, hands
// report lines on, and runs the drivers that convert more than one document:
// the command-line batch, the menu batch and the slash-form MATLAB job.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/SorvaleDoc.h"
#include "platform/window/DocManager.h"
#include "platform/window/FrameWindow.h"

class CDlgStatus;

// Timers of the frame.
enum EMainFrameTimer : uint32_t {
  kTimerOpenBatchFiles = 19,  // every 10 ms: open the next command-line file
  kTimerWaitForScans = 12,    // every 1 ms: wait until every document is ready
  kTimerConvertNext = 21,     // every 100 ms: convert the next document
};

class CMainFrame : public CFrameWindow, public ISorvaleDocHost {
 public:
  CMainFrame(IEventLoop& loop, CDocManager& documents);
  ~CMainFrame() override;

  // Reads the settings file ("Strobe Event", MATLAB options, stream commands).
  void LoadSettings();
  // Writes them back. False when the file cannot be written.
  bool SaveSettings();

  // ---- ISorvaleDocHost ----
  WindowHandle GetMainFrameWindow() const override { return GetHandle(); }
  bool IsConvertingAll() const override { return m_bConvertingAll != 0; }
  std::string GetBatchTargetFolder() const override { return m_sBatchFolder; }
  const SBatchOptions* GetBatchOptions() const override;
  SMatrixTextOptions GetMatrixTextOptions() const override;
  bool IsDeleteBinaryMatrix() const override { return m_bDeleteBinaryMatrix != 0; }
  int GetStrobeEvent() const override { return m_nStrobeEvent; }
  void SetStrobeEvent(int strobeEvent) { m_nStrobeEvent = strobeEvent; }

  // ---- the small dialogs (MainFrameDialogs.cpp) ----
  bool RunSplitterDialog(CDlgSplitterData& data) override;
  bool RunSoundDialog(CDlgSoundData& data) override;
  void RunScanInfoDialog(CSetBoards& boards) override;
  void RunMatlabOptionsDialog(CSetBoards& boards) override;
  // "Create Options ...", "Stream Format Definition ..." and the About box.
  void ShowOptions();
  void ShowStreamCommandOptions();
  void ShowAboutBox();
  bool OnDialogCommand(uint32_t id);
  // The hidden progress window of the command-line batch.
  bool CreateStatusDialog();
  CDlgStatus* GetStatusDialog() const { return m_pStatusDialog.get(); }
  void SetFileProgress(int file, int percent) override;
  void ResetFileProgress();

  // ---- the command-line batch ----
  // Files (already expanded), the format index, the output folder and the
  // channel list. Starts opening the files one by one.
  // Entries of the line that name nothing to convert are reported and count as failed.
  void StartCommandLineBatch(const std::vector<std::string>& files, int format, const std::string& folder,
                             const std::vector<uint32_t>& channels, const std::vector<SDroppedEntry>& dropped = {});
  bool IsCommandLineBatch() const { return m_bCommandLineBatch; }

  // ---- the menu batch and the slash-form job ----
  void RunBatch();
  void ValidateBatch();
  void OnBatchNextFile();
  // The slash-form job of the command line, given its raw line.
  void OnCommandLineSlash(const std::string& line);

  // ---- convert all open documents ----
  // type 0 text, 1 text matrix (.mpx documents are left out with a warning).
  void ConvertAllOpen(int type);
  void ConvertAllOpenToMatlab();
  // The next document of the MatLab chain: 1 when one was sent on, 0 at the end.
  int OnConvertNextMatlab();
  // Asks for a target folder and checks that it can be written; the test
  // path inside it ("aaa.aaa"), or "" when the user gave up.
  std::string ChooseWritableTargetFolder();

  // Exit status of an unattended run: 0 when every file gave its outputs,
  // 1 when any failed.
  int ExitStatus() const { return m_nFailures == 0 && m_nSucceeded > 0 ? 0 : 1; }
  int Failures() const { return m_nFailures; }

  int m_nStrobeEvent = 12000;
  int m_bMatrixDate = 1;
  int m_bDeleteBinaryMatrix = 0;
  int m_bMatrixChannelMode = 1;
  int m_bMatrixChannelNumber = 1;
  int m_bMatrixSamplingRate = 1;
  int m_bMatrixFirstTimestamp = 1;
  int m_bConvertingAll = 0;

 protected:
  intptr_t OnMessage(uint32_t message, uintptr_t wParam, intptr_t lParam, const std::string& text) override;
  void OnTimer(uint32_t id) override;
  void OnClose() override;
  bool OnCommand(uint32_t id) override { return OnDialogCommand(id); }

 private:
  void OnReportLine(const std::string& line);
  bool AreAllDocumentsFinished() const;
  std::vector<CSorvaleDoc*> SorvaleDocuments() const;
  CSorvaleDoc* NextBatchDocument();
  void StartDocumentConversion(CSorvaleDoc& document);
  // Counts the outcome of a document that has finished its batch work.
  void CountOutcome(const CSorvaleDoc& document);
  // Opens items of the menu batch from the current index on.
  void OpenNextBatchItem(bool skipEmptyItems);
  void ReportFrameLine(const std::string& line);
  // "(path)The file is not opened: reason"; stamped as the menu batch's lines are.
  void ReportNotOpened(const std::string& path, const std::string& reason, bool stamped);

  CDocManager& m_documents;
  // MatLab chain over the open documents: serials still to convert.
  std::vector<uint64_t> m_aMatlabChain;

  // Command-line batch.
  bool m_bCommandLineBatch = false;
  std::vector<std::string> m_aBatchFiles;
  std::vector<uint32_t> m_aBatchChannels;
  int m_nBatchFormat = 0;
  std::string m_sBatchFolder;
  size_t m_nOpened = 0;
  std::vector<uint64_t> m_aConverted;  // serials of documents handed a conversion
  uint64_t m_nBatchDocument = 0;       // serial of the document converting now

  int m_nFailures = 0;
  int m_nSucceeded = 0;
  std::unique_ptr<CDlgStatus> m_pStatusDialog;
};
