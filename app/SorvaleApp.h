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

class CSorvaleApp {
 public:
  explicit CSorvaleApp(IEventLoop& loop);
  ~CSorvaleApp();
  CSorvaleApp(const CSorvaleApp&) = delete;
  CSorvaleApp& operator=(const CSorvaleApp&) = delete;

  // Start-up for the given command line: templates, main frame, settings, and
  // the first work of the start mode (timers of the batch, the slash job).
  void InitInstance(const SCommandLine& commandLine);

  // Runs the loop until the program ends; the exit status of the run.
  int Run();

  CDocManager& Documents() { return *m_pDocuments; }
  CMainFrame& MainFrame() { return *m_pMainFrame; }
  // Called for every child frame a document template creates (the window
  // faces attach here).
  using ChildFrameHook = std::function<void(CFrameWindow& childFrame, CSorvaleDoc& document)>;
  void SetChildFrameHook(ChildFrameHook hook) { m_childFrameHook = std::move(hook); }

 private:
  void RegisterTemplates();

  IEventLoop& m_loop;
  std::unique_ptr<CDocManager> m_pDocuments;
  std::unique_ptr<CStepScheduler> m_pScheduler;
  std::unique_ptr<CMainFrame> m_pMainFrame;
  ChildFrameHook m_childFrameHook;
};

// The header summary of one recording (what its window shows), for a file
// opened without a display. 0 when it opened, 1 when not.
int PrintRecordingSummary(const std::string& path);
