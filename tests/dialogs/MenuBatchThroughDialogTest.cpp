// The menu batch as a user prepares it in the batch dialog and runs it from
// the menu, without a display.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "app/SorvaleApp.h"
#include "dialogs/BatchOptions.h"
#include "dialogs/DlgBatch.h"
#include "platform/Clock.h"
#include "platform/Paths.h"
#include "platform/ShellServices.h"
#include "platform/window/HeadlessEventLoop.h"
#include "tests/support/Files.h"
#include "tests/support/HeadlessProgram.h"
#include "tests/support/MenuBatchRecordings.h"
#include "tests/support/TempDir.h"
#include "ui/DialogRunner.h"

namespace {

// "Batch mode options ..." from the menu, the user filling the dialog.
void FillBatchDialog(SHeadlessProgram& program, const std::function<void(CDlgBatch&)>& fill) {
  RegisterDialogRunner(typeid(CDlgBatch), [&](CDialog& dialog) {
    auto& batch = static_cast<CDlgBatch&>(dialog);
    fill(batch);
    batch.ExecuteCommand(IDOK);
    EXPECT_EQ(batch.GetResult(), IDOK);
  });
  program.app.MainFrame().ExecuteCommand(32798);
  UnregisterDialogRunner(typeid(CDlgBatch));
}

}  // namespace

TEST(MenuBatchThroughDialog, ThreeFilesOneDamagedToEveryFormat) {
  CScopedProgramHome home;
  CTempDir dir;
  CTempDir target;
  const SMenuBatchSources sources = MakeMenuBatchSources(dir.Path());
  SHeadlessProgram program;
  CScriptedShell& shell = program.shell;
  CHeadlessEventLoop& loop = program.loop;
  CSorvaleApp& app = program.app;

  FillBatchDialog(program, [&](CDlgBatch& dialog) {
    dialog.AddFileRows(sources.All());
    dialog.SelectAllRows(true);
    for (uint32_t id : {CDlgBatch::IDC_YES_TEXT, CDlgBatch::IDC_YES_MATRIX, CDlgBatch::IDC_YES_MATLAB})
      dialog.ExecuteCommand(id);
    shell.QueueChoice(target.Path());
    dialog.ExecuteCommand(CDlgBatch::IDC_SELECT_FOLDER);
  });

  // The menu commands follow the new options.
  EXPECT_TRUE(app.MainFrame().QueryCommand(32799).enabled);
  ASSERT_TRUE(app.MainFrame().ExecuteCommand(32799));
  loop.RunFor(20000);

  EXPECT_FALSE(app.MainFrame().IsMenuBatchRunning());
  ExpectMenuBatchOutputs(sources, target.Path());
  EXPECT_EQ(app.MainFrame().Failures(), 1);  // the damaged file
}

// A text matrix that cannot be written (its name leads to a device that is
// always full) has its report line; the binary matrix it was made from goes,
// and the item's MATLAB file is still made, with its own line.
TEST(MenuBatchThroughDialog, FailedTextMatrixStillGivesTheMatlabFile) {
  CScopedProgramHome home;
  CTempDir dir;
  CTempDir target;
  const SMenuBatchSources sources = MakeMenuBatchSources(dir.Path());
  std::filesystem::create_symlink("/dev/full", target.File("mec1.txt"));
  SHeadlessProgram program;
  FillBatchDialog(program, [&](CDlgBatch& dialog) {
    dialog.AddFileRows({sources.first});
    dialog.SelectAllRows(true);
    for (uint32_t id : {CDlgBatch::IDC_YES_MATRIX, CDlgBatch::IDC_YES_MATLAB}) dialog.ExecuteCommand(id);
    program.shell.QueueChoice(target.Path());
    dialog.ExecuteCommand(CDlgBatch::IDC_SELECT_FOLDER);
  });
  ASSERT_TRUE(program.app.MainFrame().ExecuteCommand(32799));
  program.loop.RunFor(20000);
  EXPECT_FALSE(program.app.MainFrame().IsMenuBatchRunning());

  const std::string log = ReadFileText(target.File("convert.log"));
  for (const std::string& line : {"(" + target.File("mec1.txt") + ")Text matrix is not created",
                                  "(" + target.File("rec1.mat") + ")MatLab file", std::string("Batch mode finished")})
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
  EXPECT_FALSE(std::filesystem::exists(target.File("rec1.mtc")));
  EXPECT_EQ(CompareMatWithSines(target.File("rec1.mat")), "CElec1 448 0\nCElec2 448 0\n");
  EXPECT_EQ(program.app.MainFrame().Failures(), 1);
}

// An item that is a list converts each recording it names, in its order, to
// the item's formats, each reported as opened; an entry that does not open is
// named and counted as failed, and the others are still converted.
TEST(MenuBatchThroughDialog, ListItemsConvertTheirRecordings) {
  CScopedProgramHome home;
  CTempDir dir;
  CTempDir target;
  const SMenuBatchSources sources = MakeMenuBatchSources(dir.Path());
  WriteFileText(dir.File("good.lsm"), "rec1.map\nrec2.map\n");
  WriteFileText(dir.File("mixed.lsm"), "bad.map\n");
  SHeadlessProgram program;
  FillBatchDialog(program, [&](CDlgBatch& dialog) {
    dialog.AddFileRow(dir.File("good.lsm"), true, false, true);
    dialog.AddFileRow(dir.File("mixed.lsm"), true, false, false);
    program.shell.QueueChoice(target.Path());
    dialog.ExecuteCommand(CDlgBatch::IDC_SELECT_FOLDER);
  });
  ASSERT_TRUE(program.app.MainFrame().ExecuteCommand(32799));
  program.loop.RunFor(20000);
  EXPECT_FALSE(program.app.MainFrame().IsMenuBatchRunning());

  for (const std::string& source : {sources.first, sources.second}) {
    const std::string base = target.File(FileNameOfPath(source).substr(0, 4));
    EXPECT_EQ(ReadFileText(base + ".txt").rfind(source + " ", 0), 0u) << base;
    EXPECT_EQ(CompareMatWithSines(base + ".mat"), "CElec1 448 0\nCElec2 448 0\n");
  }
  const std::string log = ReadFileText(target.File("convert.log"));
  for (const std::string& line : {sources.first + "(1 of 2)", "(" + target.File("rec1.mat") + ")MatLab file",
                                  sources.second + "(1 of 2)", "(" + target.File("rec2.txt") + ")Usual text",
                                  "(" + sources.damaged + ")The file is not opened: ", std::string("Batch mode finished")})
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
  EXPECT_EQ(log.find("(" + dir.File("good.lsm") + ")"), std::string::npos) << log;
  EXPECT_FALSE(std::filesystem::exists(target.File("bad.txt")));
  EXPECT_EQ(program.app.MainFrame().Failures(), 1);  // the damaged recording
}
