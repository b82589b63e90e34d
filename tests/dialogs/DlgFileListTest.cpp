/*
 * Tests the file-list dialog. It offers only the entries whose title ends in one of the
 * '|'-separated extensions, in the entries' order, and refuses OK with a prompt until a row is
 * selected. On OK it keeps the window of the chosen entry and sets every other entry, offered or
 * not, to kNoWindow. In automatic mode it takes every offered row and closes itself once the loop
 * runs. The ListConversion fixture builds real recordings and registers a runner that picks the
 * last offered row, so two main-frame commands run through the dialog end to end.
 */
#include <gtest/gtest.h>

#include "app/SorvaleApp.h"
#include "dialogs/BatchOptions.h"
#include "dialogs/DlgFileList.h"
#include "platform/Clock.h"
#include "platform/ShellServices.h"
#include "platform/window/HeadlessEventLoop.h"
#include "tests/support/Files.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"
#include "ui/DialogRunner.h"

TEST(DlgFileList, OffersTheWantedExtensionsAndKeepsOnlyTheChoice) {
  CScriptedShell shell;
  CScopedShell useShell(shell);
  CHeadlessEventLoop loop;
  const std::vector<SFileListEntry> open = {{11, "/d/a.map"}, {12, "/d/b.mpx"}, {13, "/d/c.map"}, {14, "/d/noext"}};
  struct SCase {
    const char* extensions;
    std::vector<std::string> rows;
  };
  const SCase cases[] = {{".map", {"/d/a.map", "/d/c.map"}}, {".mpx|.map", {"/d/a.map", "/d/b.mpx", "/d/c.map"}}};
  for (const SCase& c : cases) {
    std::vector<SFileListEntry> entries = open;
    CDlgFileList dialog(loop, entries, false, c.extensions);
    std::vector<std::string> rows;
    for (int r = 0; r < dialog.GetRowCount(); ++r) rows.push_back(dialog.GetRowText(r));
    EXPECT_EQ(rows, c.rows) << c.extensions;

    // OK without a choice stays open.
    dialog.ExecuteCommand(IDOK);
    EXPECT_EQ(dialog.GetResult(), 0);
    EXPECT_EQ(shell.prompts.back().text, "No selected items!!!!");
    dialog.SetRowSelected(1, true);
    dialog.ExecuteCommand(IDOK);
    EXPECT_EQ(dialog.GetResult(), IDOK);
    // &entry - &entries[0] is the entry's index, so open[index].window is its window before the
    // dialog ran.
    for (const SFileListEntry& entry : entries)
      EXPECT_EQ(entry.window, entry.title == c.rows[1] ? open[&entry - &entries[0]].window : kNoWindow) << entry.title;
  }
}

// A result of 0 right after construction shows the dialog is still open. Running the clock-driven
// loop closes it, and b.mpx keeps no window because ".map" never offered it.
TEST(DlgFileList, AutomaticModeTakesEveryRowAndClosesItself) {
  CManualClock clock;
  CHeadlessEventLoop loop(clock);
  std::vector<SFileListEntry> entries = {{21, "/d/a.map"}, {22, "/d/b.mpx"}};
  CDlgFileList dialog(loop, entries, true, ".map");
  EXPECT_EQ(dialog.GetResult(), 0);
  loop.RunFor(20);
  EXPECT_EQ(dialog.GetResult(), IDOK);
  EXPECT_EQ(entries[0].window, 21u);
  EXPECT_EQ(entries[1].window, kNoWindow);  // not offered
}

namespace {

// The main frame's list commands with a user who picks the last offered row.
class ListConversion : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"a.map", "b.map"})
      ASSERT_EQ(RunProgram(MakeRecordingBinary(), {dir.File(name), "--channels", "1", "--seconds", "0.05"}).exitCode, 0);
    // c.mpx is a byte copy of b.map, so only its extension keeps it out of the offered rows.
    ASSERT_EQ(RunProgram("/bin/cp", {dir.File("b.map"), dir.File("c.mpx")}).exitCode, 0);
    // offered is cleared on each run, so after a command it holds the rows of the last dialog
    // shown.
    RegisterDialogRunner(typeid(CDlgFileList), [this](CDialog& dialog) {
      auto& list = static_cast<CDlgFileList&>(dialog);
      offered.clear();
      for (int r = 0; r < list.GetRowCount(); ++r) offered.push_back(FileNameOf(list.GetRowText(r)));
      list.SetRowSelected(list.GetRowCount() - 1, true);
      list.ExecuteCommand(IDOK);
    });
  }
  void TearDown() override { UnregisterDialogRunner(typeid(CDlgFileList)); }
  // For "/d/a.map", rfind finds the last slash and "a.map" follows it. With no slash, npos + 1
  // wraps to 0 and the whole string is returned.
  static std::string FileNameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

  CScopedProgramHome home;
  CTempDir dir;
  CTempDir target;
  CScriptedShell shell;
  CScopedShell useShell{shell};
  CManualClock clock;
  // Members are built in declaration order, so shell exists before useShell and clock before loop,
  // each of which takes a reference to the earlier one.
  CHeadlessEventLoop loop{clock};
  std::vector<std::string> offered;
};

}  // namespace

TEST_F(ListConversion, TextMatrixOffersMapDocumentsOnly) {
  CSorvaleApp app(loop);
  app.InitInstance(SCommandLine{});
  for (const char* name : {"a.map", "c.mpx", "b.map"})
    ASSERT_NE(app.Documents().OpenDocumentFile(dir.File(name)), nullptr);
  loop.RunFor(1000);
  shell.QueueChoice(target.Path());
  loop.PostCall([&app] { app.MainFrame().ExecuteCommand(32786); });
  loop.RunFor(5000);
  EXPECT_EQ(offered, (std::vector<std::string>{"a.map", "b.map"}));
  EXPECT_TRUE(FileExists(target.File("m.txt")));  // b.map, its first letter made 'm'
  EXPECT_FALSE(FileExists(target.File("a.txt")));
}

TEST_F(ListConversion, MatlabConvertsOnlyTheChosenDocument) {
  CSorvaleApp app(loop);
  app.InitInstance(SCommandLine{});
  for (const char* name : {"a.map", "b.map"}) ASSERT_NE(app.Documents().OpenDocumentFile(dir.File(name)), nullptr);
  loop.RunFor(1000);
  shell.QueueChoice(target.Path());
  loop.PostCall([&app] { app.MainFrame().ExecuteCommand(32788); });
  loop.RunFor(5000);
  EXPECT_EQ(offered, (std::vector<std::string>{"a.map", "b.map"}));
  EXPECT_TRUE(FileExists(target.File("b.mat")));
  EXPECT_FALSE(FileExists(target.File("a.mat")));
}
