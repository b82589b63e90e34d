#pragma once

// The post-processing dialog without a display on a folder of recordings,
// its run's worker going on in real time while a manual clock drives the
// dialog's timer.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/Clock.h"
#include "platform/ShellServices.h"
#include "platform/window/HeadlessEventLoop.h"
#include "postprocessing/DlgPostProcessing.h"
#include "postprocessing/RecentFiles.h"
#include "tests/postprocessing/RunLoop.h"
#include "tests/support/TempDir.h"

// The dialog on a folder, with the most recent workspace writing to a folder of its own.
struct SDialogOnFolder {
  CScopedProgramHome home;
  CTempDir in, out;
  CManualClock clock;
  CScopedClock scopedClock{clock};
  CHeadlessEventLoop loop{clock};
  CScriptedShell shell;
  CScopedShell scopedShell{shell};
  std::unique_ptr<CDlgPostProcessing> dlg;

  // Makes the workspace (write it to the path given) and opens the dialog.
  template <typename WriteWorkspace>
  void Open(WriteWorkspace write) {
    ASSERT_TRUE(write(home.File("job.ini"), out.Path()));
    CRecentFiles recent(10);
    recent.AddToFront(home.File("job.ini"));
    ASSERT_EQ(recent.Write(home.File("Sorvale.ini"), "Post Processing Recent Workspaces"), 1);
    dlg = std::make_unique<CDlgPostProcessing>(loop, in.Path());
    dlg->LoadSettings(home.File("Sorvale.ini"));
    dlg->OnInitDialog();
    dlg->SetShowSegmentation(0);
  }
  // Start, then the timer until the run has ended; false when it never does.
  bool Run() {
    dlg->OnCommand(postdlg::kStartStop);
    return runloop::RunUntil(loop, [&] { return !dlg->IsRunning(); });
  }
};
