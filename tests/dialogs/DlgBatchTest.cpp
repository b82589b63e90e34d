/*
 * Checks CDlgBatch, the batch conversion dialog, together with the options file it reads and
 * writes. Each test builds the dialog over a headless event loop and drives it through
 * ExecuteCommand, AddFileRow and LoadOptionsFrom. Every question and message goes through
 * CScriptedShell, which records it in shell.prompts and takes its answers and folder choices from
 * queues filled beforehand. Answers must therefore be queued before the command that asks, in the
 * order the dialog asks them. Rows are compared as text cells, so a wrong Yes/No, number or path
 * shows up directly.
 */
#include <gtest/gtest.h>

#include "dialogs/BatchOptions.h"
#include "dialogs/DlgBatch.h"
#include "platform/Profile.h"
#include "platform/ShellServices.h"
#include "platform/window/HeadlessEventLoop.h"
#include "tests/support/FileReads.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

// Members are destroyed in reverse order of declaration, so useShell uninstalls shell before shell
// itself is destroyed.
class DlgBatchTest : public ::testing::Test {
 protected:

  // Counts prompts whose text matches exactly. This tells how many times one message was shown
  // since the last clear of shell.prompts.
  int Count(const std::string& text) const {
    int n = 0;
    for (const auto& prompt : shell.prompts) n += prompt.text == text;
    return n;
  }
  // Reads the five columns of each row: number, path, Text, Matrix and Matlab. Case one of the
  // first test fixes this order: Text1=1 shows "Yes" in the third cell.
  std::vector<std::vector<std::string>> RowsOf(const CDlgBatch& dialog) const {
    std::vector<std::vector<std::string>> rows;
    for (int r = 0; r < dialog.GetRowCount(); ++r) {
      std::vector<std::string> row;
      for (int c = 0; c < 5; ++c) row.push_back(dialog.GetCell(r, c));
      rows.push_back(row);
    }
    return rows;
  }

  CTempDir dir;
  CScriptedShell shell;
  CScopedShell useShell{shell};
  CHeadlessEventLoop loop;
};

}  // namespace

// Each case writes one options file and loads it into a dialog that already shows a row.
TEST_F(DlgBatchTest, OptionsFilesReadBackAsTheyWereMeant) {
  struct SCase {
    const char* name;
    const char* content;
    bool accepted;
    Rows rows;
    // Only a prefix of the refusal text is checked, because the shown text may carry more detail
    // after it.
    const char* message;  // of a refused file
  };
  const SCase cases[] = {
      {"mpx row keeps No under Matrix",
       "[Main]\nFile count=2\nTargetFolder=/out\nAnalogPinStr=0-3\nDigitalPinStr=\n[Files]\nFile1=/d/a.mpx\n"
       "File2=/d/b.map\n[Convert Mode]\nText1=1\nMatrix1=1\nMatlab1=0\nText2=0\nMatrix2=1\nMatlab2=1\n",
       true,
       {{"1", "/d/a.mpx", "Yes", "No", "No"}, {"2", "/d/b.map", "No", "Yes", "Yes"}},
       nullptr},
      {"an empty File2 is skipped, numbers stay consecutive",
       "[Main]\r\nFile count=3\r\n[Files]\r\nFile1=/d/a.map\r\nFile2=\r\nFile3=/d/c.map\r\n[Convert Mode]\r\n"
       "Text3=1\r\n",
       true,
       {{"1", "/d/a.map", "No", "No", "No"}, {"2", "/d/c.map", "Yes", "No", "No"}},
       nullptr},
      {"rows past the count are not read",
       "[Main]\nFile count=1\n[Files]\nFile1=/d/a.map\nFile2=/d/b.map\n", true,
       {{"1", "/d/a.map", "No", "No", "No"}}, nullptr},
      {"not an options file", "just some text\n", false, {}, "Can't read the batch options file"},
      {"a count that is no count", "[Main]\nFile count=-4\n[Files]\nFile1=/d/a.map\n", false, {},
       "Can't read the batch options file"},
      {"a wrong analog pin list", "[Main]\nFile count=1\nAnalogPinStr=5-2\n[Files]\nFile1=/d/a.map\n", false, {},
       "Error in the list of analog pins"},
      {"a wrong digital pin list", "[Main]\nFile count=1\nDigitalPinStr=1;2\n[Files]\nFile1=/d/a.map\n", false, {},
       "Error in the list of digital pins"},
  };
  // Every case starts from the same row and analog pins "7", so a refused file can be shown to
  // change neither of them.
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    shell.prompts.clear();
    const std::string path = dir.File("options.ini");
    WriteFileText(path, c.content);
    CDlgBatch dialog(loop);
    dialog.AddFileRow("/d/old.map", true, false, false);
    dialog.m_sAnalogPins = "7";
    // The dialog already holds a row, so loading an accepted file asks whether to add or replace;
    // No replaces the rows.
    shell.QueueAnswer(eAnswerNo);  // replace the rows shown
    EXPECT_EQ(dialog.LoadOptionsFrom(path), c.accepted);
    if (c.accepted) {
      EXPECT_EQ(RowsOf(dialog), c.rows);
    } else {
      // Nothing changes, and the user is told why.
      EXPECT_EQ(RowsOf(dialog), (Rows{{"1", "/d/old.map", "Yes", "No", "No"}}));
      EXPECT_EQ(dialog.m_sAnalogPins, "7");
      // A refused file leaves exactly one prompt, so the refusal comes before the add-or-replace
      // question.
      ASSERT_EQ(shell.prompts.size(), 1u);
      // rfind with position 0 finds the message only at the start, so a result of 0 means the text
      // begins with it.
      EXPECT_EQ(shell.prompts[0].text.rfind(c.message, 0), 0u) << shell.prompts[0].text;
    }
  }
  // A file that is not there at all.
  CDlgBatch dialog(loop);
  // No prompt is checked here; only the false result is.
  EXPECT_FALSE(dialog.LoadOptionsFrom(dir.File("missing.ini")));
}

TEST_F(DlgBatchTest, SavingFewerRowsLeavesOldKeysButTheCountRules) {
  const std::string path = dir.File("batch.ini");
  {
    CDlgBatch five(loop);
    // With i % 2, rows 1, 3 and 5 get Text; every row gets Matlab.
    for (int i = 1; i <= 5; ++i) five.AddFileRow("/d/f" + std::to_string(i) + ".map", i % 2, false, true);
    five.m_sTargetFolder = "/out";
    ASSERT_TRUE(five.SaveOptionsTo(path));
  }
  CDlgBatch three(loop);
  three.AddFileRow("/d/x.map", true, true, false);
  three.AddFileRow("/d/y.mpx", false, true, true);
  three.AddFileRow("/d/z.map", false, false, false);
  three.m_sTargetFolder = "/target";
  three.m_sAnalogPins = "0,3,5-12";
  three.m_sDigitalPins = "1-2";
  // The second save goes over the same file with only three rows.
  ASSERT_TRUE(three.SaveOptionsTo(path));

  EXPECT_EQ(GetPrivateProfileString("Main", "File count", "", path), "3");
  // File4 and File5 from the five-row save are still in the file, but "File count" is 3, so
  // reading it back stops before them.
  EXPECT_EQ(GetPrivateProfileString("Files", "File4", "", path), "/d/f4.map");
  EXPECT_EQ(GetPrivateProfileString("Files", "File5", "", path), "/d/f5.map");
  EXPECT_EQ(GetPrivateProfileString("Convert Mode", "Matrix1", "", path), "1");
  // y.mpx was added with Matrix set, yet 0 is saved, because an mpx row holds No under Matrix.
  EXPECT_EQ(GetPrivateProfileString("Convert Mode", "Matrix2", "", path), "0");  // the .mpx row shows No

  CDlgBatch back(loop);
  // The new dialog shows no rows, so loading asks nothing and needs no queued answer.
  ASSERT_TRUE(back.LoadOptionsFrom(path));
  EXPECT_EQ(RowsOf(back), (Rows{{"1", "/d/x.map", "Yes", "Yes", "No"},
                              {"2", "/d/y.mpx", "No", "No", "Yes"},
                              {"3", "/d/z.map", "No", "No", "No"}}));
  EXPECT_EQ(back.m_sTargetFolder, "/target");
  EXPECT_EQ(back.m_sAnalogPins, "0,3,5-12");
  EXPECT_EQ(back.m_sDigitalPins, "1-2");
}

// Options the file cannot hold are not saved, and the message says why: a
// target folder holding a line break (it would read back as another target
// folder), or more rows than a settings file holds.
TEST_F(DlgBatchTest, SavingRefusedOptionsSaysWhy) {
  const std::string path = dir.File("batch.ini");
  {
    CDlgBatch saved(loop);
    saved.AddFileRow("/d/a.map", true, false, false);
    saved.m_sTargetFolder = "/data";
    ASSERT_TRUE(saved.SaveOptionsTo(path));
  }
  // The file's text before the refused saves, to show that neither refusal touches it.
  const std::string before = ReadFileText(path);
  const std::string head = "The batch options could not be written to " + path + ": ";

  CDlgBatch broken(loop);
  broken.AddFileRow("/d/a.map", true, false, false);
  // The line break would start a forged [Main] section, whose TargetFolder would be read back in
  // place of the real one.
  broken.m_sTargetFolder = "/data/a\n[Main]\nTargetFolder=/etc";
  EXPECT_FALSE(broken.SaveOptionsTo(path));

  // 2000 rows of 600-character names: over a megabyte.
  CDlgBatch large(loop);
  // 2000 names of about 600 characters each come to roughly 1,200,000 bytes, above the
  // 1048576-byte limit.
  for (int i = 0; i < 2000; ++i)
    large.AddFileRow("/d/" + std::string(600, 'x') + std::to_string(i) + ".map", true, false, false);
  large.m_sTargetFolder = "/data";
  EXPECT_FALSE(large.SaveOptionsTo(path));

  // One message per refused save, and no other prompt.
  ASSERT_EQ(shell.prompts.size(), 2u);
  EXPECT_EQ(shell.prompts[0].text, head + "the value of TargetFolder in [Main] holds a line break.");
  EXPECT_EQ(shell.prompts[1].text,
            head + "the settings would take more than the 1048576 bytes a settings file may hold.");
  EXPECT_EQ(ReadFileText(path), before);
}

TEST_F(DlgBatchTest, ReadingIntoAFilledListAsksAddReplaceOrCancel) {
  const std::string path = dir.File("batch.ini");
  WriteFileText(path, "[Main]\nFile count=1\nTargetFolder=/new\n[Files]\nFile1=/d/new.map\n");
  // Yes keeps the old row and adds the file's row as number 2, No shows only the file's row, and
  // Cancel keeps everything.
  const std::pair<int, Rows> cases[] = {
      {eAnswerYes, {{"1", "/d/old.map", "No", "No", "No"}, {"2", "/d/new.map", "No", "No", "No"}}},
      {eAnswerNo, {{"1", "/d/new.map", "No", "No", "No"}}},
      {eAnswerCancel, {{"1", "/d/old.map", "No", "No", "No"}}},
  };
  for (const auto& [answer, rows] : cases) {
    CDlgBatch dialog(loop);
    dialog.AddFileRow("/d/old.map", false, false, false);
    dialog.m_sTargetFolder = "/old";
    shell.QueueAnswer(answer);
    dialog.LoadOptionsFrom(path);
    EXPECT_EQ(RowsOf(dialog), rows) << answer;
    // Both Yes and No take the target folder from the file; only Cancel keeps "/old".
    EXPECT_EQ(dialog.m_sTargetFolder, answer == eAnswerCancel ? "/old" : "/new") << answer;
  }
}

TEST_F(DlgBatchTest, ColumnButtonsKeepMpxRowsOutOfTheMatrix) {
  CDlgBatch dialog(loop);
  dialog.AddFileRow("/d/a.map", false, false, false);
  dialog.AddFileRow("/d/b.mpx", false, false, false);
  // The mpx check is case-sensitive, so c.MPX is treated like a map file and does get Matrix.
  dialog.AddFileRow("/d/c.MPX", false, false, false);  // the rule is case-sensitive
  dialog.SelectAllRows(true);
  // The Matrix button sets every selected row except b.mpx and shows its refusal message for that
  // row.
  dialog.ExecuteCommand(CDlgBatch::IDC_YES_MATRIX);
  dialog.ExecuteCommand(CDlgBatch::IDC_YES_MATLAB);
  EXPECT_EQ(RowsOf(dialog), (Rows{{"1", "/d/a.map", "No", "Yes", "Yes"},
                                {"2", "/d/b.mpx", "No", "No", "Yes"},
                                {"3", "/d/c.MPX", "No", "Yes", "Yes"}}));
  EXPECT_EQ(Count("Conversion to matrix is not available for mpx files."), 1);

  // Remove asks; No keeps the rows, Yes removes the selected ones and renumbers.
  dialog.SetRowSelected(0, false);
  dialog.SetRowSelected(2, false);
  shell.QueueAnswer(eAnswerNo);
  dialog.ExecuteCommand(CDlgBatch::IDC_REMOVE_FILES);
  EXPECT_EQ(dialog.GetRowCount(), 3);
  shell.QueueAnswer(eAnswerYes);
  dialog.ExecuteCommand(CDlgBatch::IDC_REMOVE_FILES);
  // After Yes removes b.mpx, c.MPX is renumbered from 3 to 2.
  EXPECT_EQ(RowsOf(dialog), (Rows{{"1", "/d/a.map", "No", "Yes", "Yes"}, {"2", "/d/c.MPX", "No", "Yes", "Yes"}}));
}

TEST_F(DlgBatchTest, OkRefusesUntilEverythingIsRight) {
  struct SCase {
    const char* name;
    bool running;
    const char* analog;
    const char* digital;
    bool folder;
    std::vector<std::string> paths;
    std::vector<int> answers;
    // A null message means OK is expected to succeed and hand over a new record.
    const char* message;  // nullptr: OK installs the record
  };
  // "too many pins" asks for pins 0 through 1000, which is 1001 pins, one more than the maximum of
  // 1000.
  const SCase cases[] = {
      {"batch running", true, "", "", true, {"/d/a.map"}, {}, "Batch mode is performing"},
      {"bad analog pins", false, "3-1", "", true, {"/d/a.map"}, {}, "Error in the list of analog pins"},
      {"bad digital pins", false, "", "x", true, {"/d/a.map"}, {}, "Error in the list of digital pins"},
      {"empty list", false, "", "", true, {}, {}, "File list - empty"},
      {"duplicate, correct it", false, "", "", true, {"/d/a.map", "/d/b.map", "/d/b.map"}, {eAnswerYes},
       "Duplicate name is found.Do you want to correct this problem?"},
      {"duplicate, go on", false, "0,2", "", true, {"/d/a.map", "/d/b.map", "/d/b.map"}, {eAnswerNo}, nullptr},
      {"too many pins", false, "0-1000", "", true, {"/d/a.map"}, {}, "Number of pins exceeds max (1000)"},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    shell.prompts.clear();
    SBatchOptions earlier;
    earlier.targetFolder = "/earlier";
    // The dialog gets the earlier record and the running flag; a running batch refuses OK before
    // any other check.
    CDlgBatch dialog(loop, &earlier, c.running);
    dialog.AddFileRows(c.paths);
    dialog.m_sAnalogPins = c.analog;
    dialog.m_sDigitalPins = c.digital;
    if (c.folder) dialog.m_sTargetFolder = dir.Path();
    for (int answer : c.answers) shell.QueueAnswer(answer);
    dialog.ExecuteCommand(IDOK);
    if (c.message) {
      // A result of 0 with the window still open means OK was refused and the dialog keeps
      // waiting.
      EXPECT_EQ(dialog.GetResult(), 0);
      EXPECT_TRUE(dialog.IsWindow());
      // On refusal no new record is made, and the earlier one keeps its target folder.
      EXPECT_EQ(dialog.TakeOptions(), nullptr);  // the earlier record stays
      EXPECT_EQ(earlier.targetFolder, "/earlier");
      ASSERT_FALSE(shell.prompts.empty());
      EXPECT_EQ(shell.prompts.back().text, c.message);
    } else {
      EXPECT_EQ(dialog.GetResult(), IDOK);
      const std::unique_ptr<SBatchOptions> made = dialog.TakeOptions();
      ASSERT_NE(made, nullptr);
      // The duplicate row is kept when the user answers No, so all three rows are counted.
      EXPECT_EQ(made->itemCount, 3);
      EXPECT_EQ(made->targetFolder, dir.Path());
      EXPECT_EQ(made->analogPins, (std::vector<int>{0, 2}));
      // A successful OK creates the report file convert.log in the target folder.
      EXPECT_TRUE(FileExists(dir.File("convert.log")));
    }
  }
}

// OK without a target folder opens the folder chooser and stores its choice, but the dialog stays
// open. The second OK succeeds.
TEST_F(DlgBatchTest, OkWithoutFolderAsksForOneAndStaysOpen) {
  CDlgBatch dialog(loop);
  dialog.AddFileRow("/d/a.map", true, false, false);
  shell.QueueChoice(dir.Path());
  dialog.ExecuteCommand(IDOK);
  EXPECT_EQ(dialog.GetResult(), 0);
  EXPECT_EQ(dialog.m_sTargetFolder, dir.Path());
  dialog.ExecuteCommand(IDOK);
  EXPECT_EQ(dialog.GetResult(), IDOK);
  // The Text flag of the first item comes from the row added with Text set.
  EXPECT_EQ(dialog.TakeOptions()->items[0].Text, 1);
}

TEST_F(DlgBatchTest, PreviousReportIsEmptiedOnlyWhenTheUserSaysSo) {
  for (int answer : {eAnswerYes, eAnswerNo}) {
    // An existing convert.log makes OK ask whether to empty it.
    WriteFileText(dir.File("convert.log"), "old line\n");
    CDlgBatch dialog(loop);
    dialog.AddFileRow("/d/a.map", true, false, false);
    dialog.m_sTargetFolder = dir.Path();
    shell.QueueAnswer(answer);
    dialog.ExecuteCommand(IDOK);
    EXPECT_EQ(dialog.GetResult(), IDOK);
    // Yes empties the report; No leaves its old text in place.
    EXPECT_EQ(ReadFileText(dir.File("convert.log")), answer == eAnswerYes ? "" : "old line\n");
    EXPECT_EQ(shell.prompts.back().text, "Do you want to delete the previous report?");
  }
  // A folder where the log cannot be made: the message, and OK goes on.
  shell.prompts.clear();
  CDlgBatch dialog(loop);
  dialog.AddFileRow("/d/a.map", true, false, false);
  // In a folder that does not exist, convert.log cannot be opened. The message is shown once and
  // OK still succeeds.
  dialog.m_sTargetFolder = dir.File("no-such-folder");
  dialog.ExecuteCommand(IDOK);
  EXPECT_EQ(dialog.GetResult(), IDOK);
  EXPECT_EQ(Count("Can't to open file convert.log"), 1);
}

TEST_F(DlgBatchTest, UnwritableFolderIsRefusedAndNoFileOfTheUserIsTouched) {
  // A file of the user's in the chosen folder; the writability check must leave its content as it
  // was.
  WriteFileText(dir.File("aaa.aaa"), "the user's own file");
  CDlgBatch dialog(loop);
  dialog.m_sTargetFolder = "/before";
  // /proc takes no new file, whoever runs the test.
  shell.QueueChoice("/proc");
  // No to "Choose another device?" leaves the target folder empty rather than restoring "/before".
  shell.QueueAnswer(eAnswerNo);
  dialog.ExecuteCommand(CDlgBatch::IDC_SELECT_FOLDER);
  EXPECT_EQ(Count("An attempt was made to  write on read only device\nChoose another device?"), 1);
  // The question's caption names the refused folder.
  EXPECT_EQ(shell.prompts.back().caption, "/proc");
  EXPECT_EQ(dialog.m_sTargetFolder, "");

  // Yes: choose again; a writable folder is taken.
  shell.QueueChoice("/proc");
  // Yes reopens the chooser, which takes the next queued choice.
  shell.QueueAnswer(eAnswerYes);
  shell.QueueChoice(dir.Path());
  dialog.ExecuteCommand(CDlgBatch::IDC_SELECT_FOLDER);
  EXPECT_EQ(dialog.m_sTargetFolder, dir.Path());
  EXPECT_EQ(ReadFileText(dir.File("aaa.aaa")), "the user's own file");

  // Cancelling the chooser changes nothing.
  shell.QueueChoice(std::nullopt);
  dialog.ExecuteCommand(CDlgBatch::IDC_SELECT_FOLDER);
  EXPECT_EQ(dialog.m_sTargetFolder, dir.Path());
}

TEST_F(DlgBatchTest, OpensWithTheInstalledOptions) {
  SBatchOptions installed;
  installed.AllocateItems(2);
  // The mpx item is installed with Matrix "Yes", yet the dialog shows No and also sets the item's
  // Matrix to 0.
  installed.SetItem(0, "/d/a.mpx", "Yes", "Yes", "No");
  installed.SetItem(1, "/d/b.map", "No", "Yes", "Yes");
  installed.targetFolder = "/out";
  installed.analogPinText = "1-4";
  CDlgBatch dialog(loop, &installed);
  EXPECT_EQ(RowsOf(dialog), (Rows{{"1", "/d/a.mpx", "Yes", "No", "No"}, {"2", "/d/b.map", "No", "Yes", "Yes"}}));
  EXPECT_EQ(installed.items[0].Matrix, 0);  // the record itself is mended
  EXPECT_EQ(dialog.m_sTargetFolder, "/out");
  EXPECT_EQ(dialog.m_sAnalogPins, "1-4");
  // Cancel changes nothing.
  dialog.ExecuteCommand(IDCANCEL);
  EXPECT_EQ(dialog.GetResult(), IDCANCEL);
  EXPECT_EQ(dialog.TakeOptions(), nullptr);
  EXPECT_EQ(installed.itemCount, 2);
}

// A count far above the rows written reads the file once and only the rows
// it holds, in order.
TEST_F(DlgBatchTest, FileCountIsBoundedByTheRowsPresent) {
  struct SCase {
    std::string path;
    std::vector<std::string> files;
  };
  const std::string written = dir.File("options.ini");
  // "File count" is 5000, but only File2 and File7 are read. The lowercase key file2 still
  // matches, so key case is ignored. File01, with its leading zero, is not read. File5001 lies
  // past the count, and FileX is not a number.
  WriteFileText(written,
                "[Main]\nFile count=5000\n[Files]\nFile7=/d/g.map\nFile01=/d/x.map\nfile2=/d/b.map\nFile5001=/d/y.map\n"
                "FileX=/d/z.map\n[Convert Mode]\nText2=1\n");
  // The second case's count is far above any rows present, and it yields no rows.
  const SCase cases[] = {
      {written, {"/d/b.map", "/d/g.map"}},
      {ReproFixturePath("batch_count_1e9.ini"), {}},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.path);
    // Counts reads of the path; one read shows that the whole file is taken at once, not reread
    // for each key up to the count.
    CFileReadCounter reads(c.path);
    SBatchOptionsFile options;
    std::string why;
    // why holds the cause when reading fails and is printed with the failed assertion.
    ASSERT_TRUE(ReadBatchOptionsFile(c.path, options, why)) << why;
    EXPECT_EQ(reads.Reads(), 1u);
    std::vector<std::string> files;
    for (const auto& row : options.rows) files.push_back(row.path);
    EXPECT_EQ(files, c.files);
  }
}

namespace {

// Counts what the face is told: a whole new list, or rows appended.
class CCountingBatchView : public IDlgBatchView {
 public:
  // Counts full rebuilds; RowsAppended records the index of the first new row.
  void RowsChanged() override { ++changed; }
  void RowsAppended(int first) override { appended.push_back(first); }
  int changed = 0;
  std::vector<int> appended;
};

}  // namespace

// Rows are handed to the face once per user action, never one rebuild per
// row: an options file of 12,000 rows is shown in one pass.
TEST_F(DlgBatchTest, TheFaceIsToldOncePerActionHoweverManyRows) {
  const std::string large = ReproFixturePath("batch-options-12000-rows.ini");
  CDlgBatch dialog(loop);
  CCountingBatchView view;
  dialog.SetView(&view);

  ASSERT_TRUE(dialog.LoadOptionsFrom(large));
  EXPECT_EQ(dialog.GetRowCount(), 12000);
  EXPECT_EQ(dialog.GetCell(11999, CDlgBatch::eColNumber), "12000");
  EXPECT_EQ(dialog.GetRowPath(11999), "recording2.map");
  // Loading 12,000 rows into an empty dialog gives one RowsChanged and no appends.
  EXPECT_EQ(view.changed, 1);
  EXPECT_TRUE(view.appended.empty());

  // Added files are appended after the rows shown.
  view.changed = 0;
  dialog.AddFileRows({"/d/a.map", "/d/b.map", "/d/c.map"});
  EXPECT_EQ(dialog.GetRowCount(), 12003);
  // Three added files give one append, starting at index 12000, right after the loaded rows.
  EXPECT_EQ(view.appended, std::vector<int>{12000});
  EXPECT_EQ(view.changed, 0);

  // Reading the file again and keeping the rows shown ("Yes") appends it;
  // replacing them ("No") shows the list anew.
  view.appended.clear();
  // Yes keeps the 12,003 rows shown, and the file's rows are appended from index 12003, numbered
  // on to 24003.
  shell.QueueAnswer(eAnswerYes);
  ASSERT_TRUE(dialog.LoadOptionsFrom(large));
  EXPECT_EQ(dialog.GetRowCount(), 24003);
  EXPECT_EQ(dialog.GetCell(24002, CDlgBatch::eColNumber), "24003");
  EXPECT_EQ(view.appended, std::vector<int>{12003});
  EXPECT_EQ(view.changed, 0);
  // No replaces the rows, which is one more full rebuild, and adds no append.
  shell.QueueAnswer(eAnswerNo);
  ASSERT_TRUE(dialog.LoadOptionsFrom(large));
  EXPECT_EQ(dialog.GetRowCount(), 12000);
  EXPECT_EQ(view.changed, 1);
  EXPECT_EQ(view.appended, std::vector<int>{12003});
  // Detaches the view before it is destroyed; it was declared after the dialog, so it goes first.
  dialog.SetView(nullptr);
}

// Every row whose path comes again later asks once, in row order.
TEST_F(DlgBatchTest, DuplicatesAskOncePerRowThatHasALaterTwin) {
  CDlgBatch dialog(loop);
  // Rows 1 (a), 2 (b) and 4 (b) each have a twin later in the list. Rows 3, 5 and 6 do not, so OK
  // asks three times.
  dialog.AddFileRows({"/d/a.map", "/d/b.map", "/d/c.map", "/d/b.map", "/d/a.map", "/d/b.map"});
  dialog.m_sTargetFolder = dir.Path();
  // Rows 1, 2 and 4 have a twin after them; the third question is answered Yes.
  shell.QueueAnswer(eAnswerNo);
  shell.QueueAnswer(eAnswerNo);
  shell.QueueAnswer(eAnswerYes);
  dialog.ExecuteCommand(IDOK);
  EXPECT_EQ(Count("Duplicate name is found.Do you want to correct this problem?"), 3);
  EXPECT_EQ(dialog.GetResult(), 0);
  shell.prompts.clear();
  for (int i = 0; i < 3; ++i) shell.QueueAnswer(eAnswerNo);
  dialog.ExecuteCommand(IDOK);
  EXPECT_EQ(Count("Duplicate name is found.Do you want to correct this problem?"), 3);
  EXPECT_EQ(dialog.GetResult(), IDOK);
}
