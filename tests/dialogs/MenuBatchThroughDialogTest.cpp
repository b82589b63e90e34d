// The menu batch as a user prepares it in the batch dialog and runs it from
// the menu, without a display.

#include <gtest/gtest.h>

#include "app/ShellGlobals.h"
#include "app/SorvaleApp.h"
#include "dialogs/BatchOptions.h"
#include "dialogs/DlgBatch.h"
#include "platform/Clock.h"
#include "platform/ShellServices.h"
#include "platform/window/HeadlessEventLoop.h"
#include "tests/support/HeadlessProgram.h"
#include "tests/support/MenuBatchRecordings.h"
#include "tests/support/TempDir.h"

TEST(MenuBatchThroughDialog, ThreeFilesOneDamagedToEveryFormat) {
  CScopedProgramHome home;
  CTempDir dir;
  CTempDir target;
  const SMenuBatchSources sources = MakeMenuBatchSources(dir.Path());
  SHeadlessProgram program;
  CScriptedShell& shell = program.shell;
  CHeadlessEventLoop& loop = program.loop;
  CSorvaleApp& app = program.app;

  CDlgBatch dialog(loop);
  dialog.AddFileRows(sources.All());
  dialog.SelectAllRows(true);
  for (uint32_t id : {CDlgBatch::IDC_YES_TEXT, CDlgBatch::IDC_YES_MATRIX, CDlgBatch::IDC_YES_MATLAB})
    dialog.ExecuteCommand(id);
  shell.QueueChoice(target.Path());
  dialog.ExecuteCommand(CDlgBatch::IDC_SELECT_FOLDER);
  dialog.ExecuteCommand(IDOK);
  ASSERT_EQ(dialog.GetResult(), IDOK);

  // The menu commands follow the new options.
  EXPECT_TRUE(app.MainFrame().QueryCommand(32799).enabled);
  ASSERT_TRUE(app.MainFrame().ExecuteCommand(32799));
  loop.RunFor(20000);

  EXPECT_FALSE(g_bBatchRunning);
  ExpectMenuBatchOutputs(sources, target.Path());
  EXPECT_EQ(app.MainFrame().Failures(), 1);  // the damaged file
  g_pBatchOptions.reset();
}
