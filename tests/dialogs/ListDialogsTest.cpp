// The stream-format list, the scan result, the sound choice, the progress
// window of the command-line batch and the grid's Yes/No operations.

#include <gtest/gtest.h>

#include <map>

#include "dialogs/DlgConvertToTxtOpts.h"
#include "dialogs/DlgScanInfo.h"
#include "dialogs/DlgSound.h"
#include "dialogs/DlgStatus.h"
#include "dialogs/MSFlexGrid.h"
#include "dialogs/SoundOptions.h"
#include "platform/Clock.h"
#include "platform/ShellServices.h"
#include "platform/window/HeadlessEventLoop.h"
#include "recording/Channel.h"
#include "tests/support/FakeControls.h"
#include "tests/support/Files.h"
#include "tests/support/MapFileBuilder.h"
#include "tests/support/RecordingLoader.h"
#include "tests/support/TempDir.h"

namespace {

// A command table of a few ids; -1 where the library would refuse.
class CFakeCommandTable : public ICommandTable {
 public:
  // A status of -1 marks a command the table refuses; a null description makes
  // GetCommandDiscription fail for that id.
  struct SRow {
    int32_t id;
    int32_t status;
    const char* description;  // null: no description
  };
  explicit CFakeCommandTable(std::vector<SRow> rows) : m_rows(std::move(rows)) {}
  int32_t GetCommandsCount() const override { return static_cast<int32_t>(m_rows.size()); }
  int32_t GetCommandByIdx(int32_t index) const override { return m_rows[static_cast<size_t>(index)].id; }
  // Returns the first matching row's status, and -1 for an unknown id, the same value a refused
  // row has.
  int32_t GetCommandStatus(int32_t id) const override {
    for (const SRow& row : m_rows)
      if (row.id == id) return row.status;
    return -1;
  }
  // A row with the id but no description is skipped, so the call returns -1 and leaves text as it
  // was.
  int32_t GetCommandDiscription(int32_t id, std::string& text) const override {
    for (const SRow& row : m_rows) {
      if (row.id != id || !row.description) continue;
      text = row.description;
      return 0;
    }
    return -1;
  }
  // Writes are recorded in written instead of changing the rows, so a test sees exactly which ids
  // were written. A second write to an id replaces the first.
  void SetCommandStatus(int32_t id, bool status) override { written[id] = status; }
  std::map<int32_t, bool> written;

 private:
  std::vector<SRow> m_rows;
};

class ListDialogTest : public ::testing::Test {
 protected:
  CHeadlessEventLoop loop;
  // parent uses loop, and scoped is built from shell, so both rely on the members above them being
  // built first.
  CWindow parent{loop};
  CScriptedShell shell;
  CScopedShell scoped{shell};
};

TEST_F(ListDialogTest, StreamFormatRowsSkipWhatTheTableRefusesAndOkWritesEveryRow) {
  // Three rows are dropped: 5 for its status -1, -1 for its id, and 7 for having no description.
  // The rest keep table order, with the id right-aligned in three characters ("  3", "120"), and
  // start checked when their status is 1.
  CFakeCommandTable table({{3, 1, "Motor speed"}, {5, -1, "Broken"}, {-1, 1, "No id"}, {7, 0, nullptr},
                           {120, 0, "Start of trial"}, {9, 1, "Stop"}});
  CDlgConvertToTxtOpts dialog(parent, table);
  dialog.OnInitDialog();
  ASSERT_EQ(dialog.m_list.GetItemCount(), 3);
  EXPECT_EQ(dialog.m_list.GetItemText(0, 1), "  3 - Motor speed");
  EXPECT_EQ(dialog.m_list.GetItemText(1, 1), "120 - Start of trial");
  EXPECT_EQ(dialog.m_list.GetItemText(2, 1), "  9 - Stop");
  EXPECT_EQ(dialog.GetItemData(1), 120);
  EXPECT_TRUE(dialog.m_list.GetCheck(0));
  EXPECT_FALSE(dialog.m_list.GetCheck(1));

  auto checks = [&] {
    std::vector<bool> rows;
    for (int r = 0; r < dialog.m_list.GetItemCount(); ++r) rows.push_back(dialog.m_list.GetCheck(r));
    return rows;
  };
  // "Select" with no row selected changes nothing.
  dialog.ExecuteCommand(CDlgConvertToTxtOpts::IDC_SELECT);
  EXPECT_EQ(checks(), (std::vector<bool>{true, false, true}));
  // Select and Unselect act on the selected rows 1 and 2 only, while the All commands act on every
  // row whatever is selected.
  dialog.m_list.SetSelected(1, true);
  dialog.m_list.SetSelected(2, true);
  dialog.ExecuteCommand(CDlgConvertToTxtOpts::IDC_SELECT);
  EXPECT_EQ(checks(), (std::vector<bool>{true, true, true}));
  dialog.ExecuteCommand(CDlgConvertToTxtOpts::IDC_UNSELECT);
  EXPECT_EQ(checks(), (std::vector<bool>{true, false, false}));
  dialog.ExecuteCommand(CDlgConvertToTxtOpts::IDC_SELECT_ALL);
  EXPECT_EQ(checks(), (std::vector<bool>{true, true, true}));
  dialog.ExecuteCommand(CDlgConvertToTxtOpts::IDC_UNSELECT_ALL);
  EXPECT_EQ(checks(), (std::vector<bool>{false, false, false}));
  EXPECT_TRUE(table.written.empty());  // only the list changed
  dialog.m_list.SetCheck(2, true);
  // OK writes each listed row's check back by id, so 3 and 120 get false and 9 true, and ids never
  // listed are not written.
  dialog.ExecuteCommand(IDOK);
  EXPECT_EQ(table.written, (std::map<int32_t, bool>{{3, false}, {120, false}, {9, true}}));  // 5 untouched

  // On a second dialog over the same table, Cancel writes nothing even after every row was
  // checked.
  CDlgConvertToTxtOpts cancelled(parent, table);
  cancelled.OnInitDialog();
  table.written.clear();
  cancelled.ExecuteCommand(CDlgConvertToTxtOpts::IDC_SELECT_ALL);
  cancelled.ExecuteCommand(IDCANCEL);
  EXPECT_TRUE(table.written.empty());
}

TEST_F(ListDialogTest, ScanResultShowsTheRecordingsTraceLinesWithoutItsPath) {
  CTempDir dir;
  const std::string recording = dir.File("rec.map");
  const std::string trace = dir.File("trace_sv.dat");
  const std::string longText(400, 'x');
  // Only lines that start with the recording's path and a colon are kept, with that prefix
  // removed. The line with no path and the one of other.map drop out, and the \r\n of the bb line
  // is trimmed.
  WriteFileText(trace, recording + ":zz channel 10002 erased\n" + "error dap data\t1.0,\n" + dir.File("other.map") +
                           ":aa from another file\n" + recording + ":bb first gap\r\n" + recording + ":" +
                           longText + "\n");
  CSetBoards boards;
  boards.m_pPath = &recording;
  CDlgScanInfo dialog(parent, &boards, trace);
  EXPECT_EQ(dialog.m_sPath, recording);
  dialog.OnInitDialog();
  // The long line is cut so that path, colon and text together stay within kMaxLine characters.
  const std::string cut = longText.substr(0, CDlgScanInfo::kMaxLine - recording.size() - 1);
  // The kept lines come back sorted, bb before x before zz, not in the file's order.
  EXPECT_EQ(dialog.Lines(), (std::vector<std::string>{"bb first gap", cut, "zz channel 10002 erased"}));

  CDlgScanInfo missing(parent, &boards, dir.File("none.dat"));
  missing.OnInitDialog();
  EXPECT_TRUE(missing.Lines().empty());
}

TEST_F(ListDialogTest, SoundAsksForATargetBeforeItMarksTheChosenChannel) {
  using namespace mapbuild;
  CTempDir dir;
  CMapFileBuilder b;
  b.Header({.appVersion = 60, .mapFormat = 3});
  b.System({.boards = 1, .groups = 0});
  b.Board({.channelRecords = 3, .analogIn = 2, .digitalIn = 16});
  b.Channel(Continuous(10001, "A1", 5));
  b.Channel(Continuous(10002, "A/2", 5));
  b.Channel(Digital(11001, "D1"));
  b.EndMark();
  const std::string path = dir.File("rec.map");
  b.Save(path);
  SLoadedRecording loaded = LoadRecording(path);
  ASSERT_TRUE(loaded.opened);
  loaded.boards->m_pPath = &path;

  CDlgSoundData data(loaded.boards.get());
  CDlgSound dialog(parent, data, path);
  CFakeControls controls;
  controls.texts[CDlgSound::IDC_TARGET] = "";
  dialog.SetExchangeControls(&controls);
  dialog.OnInitDialog();
  // The digital channel D1 is left out, so only A1 and A/2 can be chosen.
  ASSERT_EQ(data.Channels().size(), 2u);  // the analog channels of board 1
  EXPECT_EQ(CDlgSoundData::RowTexts(*data.Channels()[1])[0], "A/2");

  // OK without a target asks for one (the channel's name beside the
  // recording) and stays open when none is chosen.
  dialog.OnSelectChannel(1);
  // nullopt answers the file chooser as if it were cancelled. fileStarts records the path the
  // chooser was opened with: the channel's name, with '/' turned to '_', in the recording's
  // folder.
  shell.QueueChoice(std::nullopt);
  dialog.ExecuteCommand(IDOK);
  EXPECT_TRUE(dialog.IsWindow());
  ASSERT_EQ(shell.fileStarts.size(), 1u);
  EXPECT_EQ(shell.fileStarts[0], dir.File("A_2.wav"));
  // Without a chosen channel OK does nothing at all.
  dialog.OnSelectChannel(-1);
  dialog.ExecuteCommand(IDOK);
  EXPECT_EQ(shell.fileStarts.size(), 1u);
  dialog.OnSelectChannel(1);
  // The chosen name has no extension, so ".wav" is appended before it goes into the target field.
  shell.QueueChoice(dir.File("sound"));
  dialog.ExecuteCommand(CDlgSound::IDC_CHANGE);
  EXPECT_EQ(controls.texts[CDlgSound::IDC_TARGET], dir.File("sound.wav"));
  // With a target in place, OK closes the dialog, copies the target into the data and sets
  // m_bDumpRaw only on the chosen channel.
  dialog.ExecuteCommand(IDOK);
  EXPECT_EQ(dialog.GetResult(), static_cast<int>(IDOK));
  EXPECT_EQ(data.m_sTargetPath, dir.File("sound.wav"));
  EXPECT_EQ(data.Channels()[0]->m_bDumpRaw, 0);
  EXPECT_EQ(data.Channels()[1]->m_bDumpRaw, 1);
}

TEST(StatusDialog, WaitsForTheFileCountThenSumsThePercentsOfEveryFile) {
  CManualClock clock;
  CHeadlessEventLoop loop(clock);
  int files = 0;
  CDlgStatus status(loop, [&] { return files; });
  ASSERT_TRUE(status.Create());
  EXPECT_FALSE(status.IsWindowVisible());
  // While the callback returns 0, running the loop changes nothing. Once it returns 3, the next
  // run shows the count and sets the range to 100 per file, 300.
  clock.Advance(50);
  loop.RunFor(0);
  EXPECT_EQ(status.GetFileCount(), 0);  // no count yet: nothing happens
  EXPECT_EQ(status.GetStepLine(), "");
  files = 3;
  clock.Advance(10);
  loop.RunFor(0);
  EXPECT_EQ(status.GetFileCountLine(), "Number of files to convert: 3");
  EXPECT_EQ(status.GetStepLine(), "Step 1 of 2 : Reading files");
  EXPECT_EQ(status.GetRangeMax(), 300);

  struct SStep {
    int file, percent;
    int position;
  };
  // Each file's latest percent replaces its earlier one, and the position is their sum. File 0 at
  // 40 gives 40, and file 2 at 100 brings it to 140. Files 3, -1 and 100 lie outside 0..2 and
  // change nothing, and file 0 at 100 gives 100 + 100 = 200.
  for (const SStep& s : {SStep{0, 40, 40}, SStep{2, 100, 140}, SStep{3, 100, 140}, SStep{-1, 50, 140},
                         SStep{100, 100, 140}, SStep{0, 100, 200}}) {
    status.SetFileProgress(s.file, s.percent);
    EXPECT_EQ(status.GetPosition(), s.position) << s.file << " " << s.percent;
  }
  EXPECT_EQ(status.GetStepLine(), "Step 1 of 2 : Reading files");
  // With all three files at 100, the dialog moves to its second step and the position starts again
  // from 0.
  status.SetFileProgress(1, 100);  // every file at 100 %
  EXPECT_EQ(status.GetStepLine(), "Step 2 of 2 : Converting files");
  EXPECT_EQ(status.GetPosition(), 0);
  status.SetFileProgress(1, 30);  // the table was emptied
  EXPECT_EQ(status.GetPosition(), 30);
  status.ResetProgress();
  EXPECT_EQ(status.GetPosition(), 0);
  status.SetCurrentFile("a.map");
  EXPECT_EQ(status.GetCurrentFileLine(), "Current file a.map");
}

TEST(FlexGrid, YesNoOperations) {
  // The grid has six rows by four columns; row 0 is never written by the Yes/No operations below.
  CMSFlexGrid grid(6, 4);
  for (int r = 1; r < 6; ++r) {
    grid.SetTextMatrix(r, 0, std::to_string(r));
    grid.SetTextMatrix(r, 1, "file" + std::to_string(r));
  }
  auto column = [&](int col) {
    std::vector<std::string> cells;
    for (int r = 0; r < grid.GetRows(); ++r) cells.push_back(grid.GetTextMatrix(r, col));
    return cells;
  };
  grid.SetYesNo(1, 2, true);
  grid.SetYesNo(2, 2, false);
  EXPECT_EQ(column(2), (std::vector<std::string>{"", "Yes", "No", "", "", ""}));
  // The selection runs from the higher row to the lower one; row 0 stays.
  grid.SetRow(3);
  grid.SetRowSel(0);
  grid.SetSelectedYesNo(3, true);
  EXPECT_EQ(column(3), (std::vector<std::string>{"", "Yes", "Yes", "Yes", "", ""}));
  // Double clicks: only below row 0 and from column 2 on.
  grid.OnDblClick(1, 2);
  grid.OnDblClick(4, 2);
  grid.OnDblClick(2, 1);
  grid.OnDblClick(0, 3);
  EXPECT_EQ(column(2), (std::vector<std::string>{"", "No", "No", "", "Yes", ""}));
  EXPECT_EQ(grid.GetTextMatrix(2, 1), "file2");
  // Deleting rows 2 and 3: rows 4 and 5 move up and are renumbered.
  grid.SetRow(2);
  grid.SetRowSel(3);
  // Rows 2 and 3 go, the three rows left below row 0 are numbered 1 to 3 again in column 0, and
  // row 4's Yes moves up to row 2.
  grid.DeleteSelectedRows();
  EXPECT_EQ(column(0), (std::vector<std::string>{"", "1", "2", "3"}));
  EXPECT_EQ(column(1), (std::vector<std::string>{"", "file1", "file4", "file5"}));
  EXPECT_EQ(column(2), (std::vector<std::string>{"", "No", "Yes", ""}));
}

}  // namespace
