/*
 * Checks the converter's window-side pieces: the rule for an output path in a folder, the version
 * and title texts, and the menu batch run inside the test process. The batch tests build a
 * CSorvaleApp on a headless event loop whose time moves only through RunFor, while a scripted
 * shell answers folder choices and yes/no prompts from queues and records each prompt and report
 * line. Work started by RunBatch or posted to the loop moves forward only while the test runs the
 * loop, so each test calls RunFor before it checks files, the convert.log in the target folder or
 * the recorded prompts.
 */
#include <gtest/gtest.h>

#include "app/MainFrame.h"
#include "app/OutputFormats.h"
#include "app/SorvaleApp.h"
#include "app/SorvaleView.h"
#include "dialogs/BatchOptions.h"
#include "platform/Clock.h"
#include "platform/ShellServices.h"
#include "platform/window/HeadlessEventLoop.h"
#include "tests/support/Files.h"
#include "tests/support/RunProgram.h"
#include "tests/support/ScopedTmpfs.h"
#include "tests/support/TempDir.h"

// Every output's path in a folder, the menu batch's as the document's.
TEST(OutputPathInFolder, TheRecordingsNameInTheFolder) {
  struct SCase {
    const char* source;
    const char* folder;
    EOutputFormat format;
    const char* path;
  };
  // Only the text matrix format replaces the name's first letter with 'm' (run7 gives mun7, data1
  // gives mata1); binary matrix, text and MATLAB keep it. A backslash path still yields only the
  // base name, a folder without a trailing slash gets one, an empty folder leaves the bare name,
  // and only the last extension is swapped (rec.one.map gives rec.one.mat). A name that is only
  // ".map" gives m.txt as text matrix and .txt as text.
  const SCase cases[] = {
      {"/in/run7.map", "/out/", EOutputFormat::eTxtMatrix, "/out/mun7.txt"},
      {"/in/run7.map", "/out", EOutputFormat::eText, "/out/run7.txt"},
      {"/in/run7.mpx", "/out/", EOutputFormat::eMatlab, "/out/run7.mat"},
      {"c:\\in\\data1.map", "/out/", EOutputFormat::eTxtMatrix, "/out/mata1.txt"},
      {"/data/rec.one.map", "/out/", EOutputFormat::eMatlab, "/out/rec.one.mat"},
      {"/data/rec.map", "/out", EOutputFormat::eBinMatrix, "/out/rec.mtc"},
      {"rec.map", "", EOutputFormat::eText, "rec.txt"},
      // A recording whose name is only its extension.
      {"/in/.map", "/out/", EOutputFormat::eTxtMatrix, "/out/m.txt"},
      {"/in/.map", "/out/", EOutputFormat::eText, "/out/.txt"},
  };
  for (const SCase& c : cases) EXPECT_EQ(OutputPathInFolder(c.folder, c.source, c.format), c.path) << c.source;
}

// Each decimal digit of the number becomes one part, and the parts are joined by dots: 65 gives
// 6.5, 123 gives 1.2.3, and a single digit stands alone.
TEST(SorvaleView, VersionText) {
  EXPECT_EQ(CSorvaleView::BuildVersionText(65), "6.5");
  EXPECT_EQ(CSorvaleView::BuildVersionText(123), "1.2.3");
  EXPECT_EQ(CSorvaleView::BuildVersionText(9), "9");
}

// An empty path leaves the application name alone, with no separator.
TEST(SorvaleView, MainTitleNamesTheActiveRecording) {
  EXPECT_EQ(CSorvaleView::MainTitle("Sorvale Converter", "/data/big.map"), "Sorvale Converter - /data/big.map");
  EXPECT_EQ(CSorvaleView::MainTitle("Sorvale Converter", ""), "Sorvale Converter");
}

namespace {

// A program run in this process: the application on a headless loop with a
// manual clock, report lines collected by a scripted shell.
class MenuBatch : public ::testing::Test {
 protected:
  // Before each test a separate program makes two short one-channel recordings of 0.05 s each, so
  // every batch has real input.
  void SetUp() override {
    for (const char* name : {"a.map", "b.map"})
      ASSERT_EQ(RunProgram(MakeRecordingBinary(), {dir.File(name), "--channels", "1", "--seconds", "0.05"}).exitCode, 0);
  }
  // Batch options of the given items, into the test's folder.
  std::unique_ptr<SBatchOptions> Options(const std::vector<std::vector<std::string>>& items) {
    // The items are allocated first and then set by index: each inner vector must hold four
    // strings, a path and three Yes/No flags.
    auto options = std::make_unique<SBatchOptions>();
    options->AllocateItems(static_cast<int>(items.size()));
    for (size_t i = 0; i < items.size(); ++i)
      options->SetItem(static_cast<int>(i), items[i][0], items[i][1], items[i][2], items[i][3]);
    // The target is the test's own folder, so the outputs and convert.log land beside the
    // recordings.
    options->targetFolder = dir.Path();
    return options;
  }

  CScopedProgramHome home;
  CTempDir dir;
  CScriptedShell shell;
  // Members are built in declaration order, so useShell follows the shell it installs and the loop
  // follows the clock it reads; they are destroyed in reverse, so the loop is gone before the
  // shell is uninstalled.
  CScopedShell useShell{shell};
  CManualClock clock;
  CHeadlessEventLoop loop{clock};
};

}  // namespace

TEST_F(MenuBatch, ItemsAreOpenedAndConvertedInTurn) {
  CSorvaleApp app(loop);
  app.InitInstance(SCommandLine{});
  // The middle item has every flag set to No, so it is skipped, yet it still counts in the
  // numbering: b.map is logged as 3 of 3.
  app.MainFrame().SetBatchOptions(Options({{dir.File("a.map"), "Yes", "No", "No"},
                                           {dir.File("none.map"), "No", "No", "No"},  // no format: skipped
                                           {dir.File("b.map"), "Yes", "No", "No"}}));
  app.MainFrame().RunBatch();
  // The batch moves on item by item only while the loop runs; 10000 on the manual clock lets both
  // conversions finish.
  loop.RunFor(10000);

  EXPECT_FALSE(app.MainFrame().IsMenuBatchRunning());
  EXPECT_TRUE(FileExists(dir.File("a.txt")));
  EXPECT_TRUE(FileExists(dir.File("b.txt")));
  std::string log = ReadFileText(dir.File("convert.log"));
  EXPECT_NE(log.find("Batch mode started("), std::string::npos) << log;
  EXPECT_NE(log.find(dir.File("b.map") + "(3 of 3)"), std::string::npos) << log;
  EXPECT_NE(log.find("(" + dir.File("a.txt") + ")Usual text: "), std::string::npos) << log;
  EXPECT_NE(log.find("Batch mode finished"), std::string::npos) << log;
  EXPECT_EQ(app.MainFrame().Failures(), 0);
}

// A target folder that takes no file is refused once, before the run: one
// message, one report line, no file opened, nothing converted.
TEST_F(MenuBatch, TargetThatTakesNoFileIsRefusedOnceBeforeTheRun) {
  // A read-only tmpfs of 64 KiB; where it cannot be mounted, only the missing-folder case runs.
  CScopedTmpfs readOnly(64 * 1024, true);
  struct SCase {
    std::string folder;
    std::string why;
  };
  std::vector<SCase> cases = {{dir.File("gone"), "does not exist"}};
  if (readOnly.Mounted()) cases.push_back({readOnly.Path(), "cannot be written"});
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.folder);
    CSorvaleApp app(loop);
    app.InitInstance(SCommandLine{});
    // The shell is a fixture member shared by every case, so its records are cleared for each new
    // app, and the counts below cover only that run.
    shell.prompts.clear();
    shell.reportLines.clear();
    std::unique_ptr<SBatchOptions> options = Options({{dir.File("a.map"), "Yes", "No", "Yes"},
                                                      {dir.File("b.map"), "Yes", "No", "No"}});
    options->targetFolder = c.folder;
    app.MainFrame().SetBatchOptions(std::move(options));
    app.MainFrame().RunBatch();
    loop.RunFor(3000);
    EXPECT_FALSE(app.MainFrame().IsMenuBatchRunning());
    ASSERT_EQ(shell.prompts.size(), 1u);
    EXPECT_EQ(shell.prompts[0].caption, "Batch mode");
    EXPECT_EQ(shell.prompts[0].text,
              "The output folder " + c.folder + " " + c.why + ".\nNothing was converted: choose another folder.");
    ASSERT_EQ(shell.reportLines.size(), 1u);
    EXPECT_NE(shell.reportLines[0].find("(" + c.folder + ")The output folder " + c.why), std::string::npos)
        << shell.reportLines[0];
    EXPECT_EQ(app.Documents().GetDocumentCount(), 0u);
    EXPECT_FALSE(FileExists(dir.File("a.txt")));
    // The refusal counts as a failure even though no item was opened.
    EXPECT_GT(app.MainFrame().Failures(), 0);
  }
}

TEST_F(MenuBatch, ValidationOnlyScans) {
  CSorvaleApp app(loop);
  app.InitInstance(SCommandLine{});
  app.MainFrame().SetBatchOptions(Options({{dir.File("a.map"), "Yes", "No", "No"},
                                           {dir.File("b.map"), "No", "No", "No"}}));  // opened too while validating
  // Validation opens every item, with or without formats, and writes no output; b.map is logged as
  // 2 of 2.
  app.MainFrame().ValidateBatch();
  loop.RunFor(10000);

  EXPECT_FALSE(FileExists(dir.File("a.txt")));
  std::string log = ReadFileText(dir.File("convert.log"));
  EXPECT_NE(log.find(dir.File("b.map") + "(2 of 2)"), std::string::npos) << log;
  EXPECT_NE(log.find("Validate Batch mode finished"), std::string::npos) << log;
}

TEST_F(MenuBatch, ItemsWithoutFormatsFinishAtOnce) {
  CSorvaleApp app(loop);
  app.InitInstance(SCommandLine{});
  app.MainFrame().SetBatchOptions(Options({{dir.File("a.map"), "No", "No", "No"}}));
  app.MainFrame().RunBatch();
  // There is no RunFor here: when no item has a format, RunBatch finishes before it returns, logs
  // the finished line and opens no document.
  EXPECT_FALSE(app.MainFrame().IsMenuBatchRunning());
  std::string log = ReadFileText(dir.File("convert.log"));
  EXPECT_NE(log.find("Batch mode finished"), std::string::npos);
  EXPECT_EQ(app.Documents().GetDocumentCount(), 0u);
}

TEST_F(MenuBatch, ConvertAllOpenLeavesMpxOutOfTheTextMatrix) {
  // The .mpx file holds b.map's bytes under another extension, so it opens as a document but is
  // kept out of the text matrix.
  ASSERT_EQ(RunProgram("/bin/cp", {dir.File("b.map"), dir.File("c.mpx")}).exitCode, 0);
  CSorvaleApp app(loop);
  app.InitInstance(SCommandLine{});
  ASSERT_NE(app.Documents().OpenDocumentFile(dir.File("a.map")), nullptr);
  ASSERT_NE(app.Documents().OpenDocumentFile(dir.File("c.mpx")), nullptr);
  // Opening queues a scan of each document on the loop, and the scans must end before the
  // conversion.
  loop.RunFor(1000);  // the scans
  CTempDir target;
  // The queued choice answers the folder prompt that ConvertAllOpen raises.
  shell.QueueChoice(target.Path());
  loop.PostCall([&app] { app.MainFrame().ConvertAllOpen(eOutputNameTextMatrix); });
  loop.RunFor(5000);

  EXPECT_TRUE(FileExists(target.File("m.txt")));  // a.map: its first letter replaced by 'm'
  int warnings = 0;
  // The warning must appear once for the whole run, not once for each document.
  for (const auto& prompt : shell.prompts) warnings += prompt.text == "Mpx files will not be converted to matrix.";
  EXPECT_EQ(warnings, 1);
}

TEST_F(MenuBatch, MatlabForAllDocumentsOneAfterTheOther) {
  CSorvaleApp app(loop);
  app.InitInstance(SCommandLine{});
  ASSERT_NE(app.Documents().OpenDocumentFile(dir.File("a.map")), nullptr);
  ASSERT_NE(app.Documents().OpenDocumentFile(dir.File("b.map")), nullptr);
  loop.RunFor(1000);
  CTempDir target;
  shell.QueueChoice(target.Path());
  loop.PostCall([&app] { app.MainFrame().ConvertAllOpenToMatlab(); });
  loop.RunFor(5000);
  EXPECT_TRUE(FileExists(target.File("a.mat")));
  EXPECT_TRUE(FileExists(target.File("b.mat")));
}

TEST_F(MenuBatch, UnwritableTargetFolderIsAskedAgain) {
  CSorvaleApp app(loop);
  app.InitInstance(SCommandLine{});
  // A folder no one may write in, the superuser neither.
  shell.QueueChoice("/proc");
  // /proc takes no file, and answering No to "Choose another device?" makes the choice return an
  // empty string.
  shell.QueueAnswer(eAnswerNo);
  EXPECT_EQ(app.MainFrame().ChooseWritableTargetFolder(), "");
  ASSERT_FALSE(shell.prompts.empty());
  EXPECT_EQ(shell.prompts.back().text, "An attempt was made to  write on read only device\nChoose another device?");
  shell.QueueChoice(dir.Path());
  // For a writable folder the result is the folder joined with the name aaa.aaa, not the bare
  // folder.
  EXPECT_EQ(app.MainFrame().ChooseWritableTargetFolder(), dir.File("aaa.aaa"));
}
