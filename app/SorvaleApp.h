#pragma once

// CSorvaleApp: the application object. It registers the four document types,
// creates the main frame and decides from the command line how the program
// runs. This is the part that needs no display: the command-line batch, the
// slash-form job and a file opened for its summary run on it.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/MainFrame.h"
#include "platform/window/DocManager.h"
#include "platform/window/EventLoop.h"
#include "platform/window/StepScheduler.h"

class CSorvaleApp : public ICommandTarget {
 public:
  explicit CSorvaleApp(IEventLoop& loop);
  ~CSorvaleApp() override;
  CSorvaleApp(const CSorvaleApp&) = delete;
  CSorvaleApp& operator=(const CSorvaleApp&) = delete;

  // Start-up for the given command line: templates, main frame, settings, and
  // the first work of the start mode (timers of the batch, the slash job).
  void InitInstance(const SCommandLine& commandLine);

  // Runs the loop until the program ends; the exit status of the run.
  int Run();

  CDocManager& Documents() { return *m_pDocuments; }
  // Some open document has work (a scan or a conversion).
  bool AnyDocumentBusy() const { return m_pScheduler->AnyBusy(); }
  CMainFrame& MainFrame() { return *m_pMainFrame; }
  // Called for every child frame a document template creates (the window
  // faces attach here).
  using ChildFrameHook = std::function<void(CFrameWindow& childFrame, CSorvaleDoc& document)>;
  void SetChildFrameHook(ChildFrameHook hook) { m_childFrameHook = std::move(hook); }

  // ---- commands of the application (the frame's last stop) ----
  bool OnCommand(uint32_t id) override;
  bool OnUpdateCommand(uint32_t id, SCommandState& state) override;
  // File Open: a recording, a list of recordings (opened entry by entry, and
  // resumable with Open Continue after an entry failed) or a MATLAB file.
  void OnFileOpen();
  static constexpr const char* kOpenFilter =
      "Map, List and MatLab Files (*.map;*.mpx;*.lsm;*.lsx;*.mat)|*.map;*.mpx;*.lsm;*.lsx;*.mat|List Map Files v4 "
      "(*.lsx)|*.lsx|Map Files v4 (*.mpx)|*.mpx|List Map Files (*.lsm)|*.lsm|Map Files (*.map)|*.map|MatLab Files "
      "(*.mat)|*.mat|All Files (*.*)|*.*||";
  // Opens the list entry that failed again, then File Open for the rest.
  void OnOpenContinue();
  // Import of a MATLAB file into a map file, which is then opened.
  void ConvertMatToMap(const std::string& matPath);
  // The path of the name (and extension) of namePath in the folder of
  // folderPath, into the list line.
  void ComposeLinePath(const std::string& namePath, const std::string& folderPath);
  static bool FileExists(const std::string& path);
  bool IsListPending() const { return m_bListPending; }
  const std::string& GetListLine() const { return m_szListLine; }
  // The command line was empty: files dropped on the main window are opened.
  bool AcceptsDroppedFiles() const { return m_bAcceptDroppedFiles; }
  void OpenDroppedFiles(const std::vector<std::string>& paths);
  // Opens a recording the user chose; a file that does not open is named in
  // a message box. False when it did not open.
  bool OpenChosenFile(const std::string& path);

 private:
  void RegisterTemplates();
  // Opens the entries of the chosen list from m_nListPos on.
  void OpenListEntries();
  // "(path)The file is not opened: reason" in a message box.
  void ShowNotOpened(const std::string& path, const std::string& reason);
  // A MATLAB file named on the command line or dropped on the window: the
  // import (ConvertMatToMap), or a message naming why it cannot be read.
  void ImportNamedMatFile(const std::string& path);
  // The question after a list entry failed for the reason; true for Yes.
  bool AskContinueList(const std::string& reason);
  // Opens the entry of the recent-file list; one that fails is named in a
  // message box with its cause.
  void OpenRecentFile(size_t index);
  // Why the last open gave no document.
  std::string LastOpenReason() const;

  IEventLoop& m_loop;
  std::unique_ptr<CDocManager> m_pDocuments;
  std::unique_ptr<CStepScheduler> m_pScheduler;
  std::unique_ptr<CMainFrame> m_pMainFrame;
  ChildFrameHook m_childFrameHook;

  bool m_bAcceptDroppedFiles = false;
  // File Open of a list: the list chosen last, the list left pending, the
  // entry that failed, and the index of the entry reading resumes at.
  std::string m_sListPath;
  std::string m_sPendingList;
  std::string m_szListLine;
  size_t m_nListPos = 0;
  bool m_bListPending = false;
};

// The header summary of one recording (what its window shows), for a file
// opened without a display. 0 when it opened, 1 when not.
int PrintRecordingSummary(const std::string& path);
