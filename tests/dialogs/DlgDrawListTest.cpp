#include <gtest/gtest.h>

#include "dialogs/DlgDrawList.h"
#include "platform/ShellServices.h"
#include "platform/window/HeadlessEventLoop.h"
#include "recording/Board.h"
#include "recording/Channel.h"
#include "tests/support/MapFileBuilder.h"
#include "tests/support/RecordingLoader.h"
#include "tests/support/TempDir.h"

using namespace mapbuild;

namespace {

// An old file (map format 3): two continuous channels and 32 digital lines
// from 11001, so two port rows "0" and "1" follow the channels.
SLoadedRecording OldRecording(const CTempDir& dir) {
  CMapFileBuilder b;
  b.Header({.startTime = 1.0, .endTime = 5.0, .mapFormat = 3});
  b.System({.boards = 1, .groups = 0});
  b.Board({.channelRecords = 34, .analogIn = 2, .digitalIn = 32});
  b.Channel(Continuous(10001, "A1"));
  b.Channel(Level(10002, "L2", 1.0f, 2.0f));
  for (int line = 1; line <= 32; ++line) b.Channel(Digital(static_cast<uint16_t>(11000 + line), "D" + std::to_string(line)));
  b.EndMark();
  b.Save(dir.File("old.map"));
  return LoadRecording(dir.File("old.map"));
}

}  // namespace

TEST(DlgDrawList, OldFileListsPortRowsAfterTheChannels) {
  CTempDir dir;
  SLoadedRecording recording = OldRecording(dir);
  ASSERT_TRUE(recording.opened);
  CHeadlessEventLoop loop;
  CDlgDrawList dialog(loop, 3, recording.boards.get());
  ASSERT_EQ(dialog.GetRowCount(), 36);
  EXPECT_EQ(dialog.RowTexts(34)[0], "0");
  EXPECT_EQ(dialog.RowTexts(35)[0], "1");
  EXPECT_EQ(dialog.RowTexts(35)[2], "Port");
  const std::vector<std::string> level = dialog.RowTexts(1);
  EXPECT_EQ(level[0], "L2");
  EXPECT_EQ(level[1], "40.000");
  EXPECT_EQ(level[2], "Level");
  EXPECT_EQ(level[3], "40");  // pre-trigger 1 ms at 40 kHz
  EXPECT_EQ(level[4], "64");  // item length 66 less 2
  EXPECT_EQ(dialog.RowTexts(0)[3], "");  // continuous: no pre-trigger
  EXPECT_EQ(dialog.RowTexts(2)[2], "Digital");
  EXPECT_EQ(dialog.GetPortRowThreshold(), 2);

  // Check flags: a double click flips one, the buttons set the selected rows or all.
  const bool before = dialog.IsRowChecked(0);
  dialog.ToggleRow(0);
  EXPECT_NE(dialog.IsRowChecked(0), before);
  dialog.ExecuteCommand(CDlgDrawList::IDC_UNSELECT_ALL);
  for (int r = 0; r < 34; ++r) EXPECT_FALSE(dialog.IsRowChecked(r)) << r;
  dialog.SetRowSelected(0, false);
  dialog.SetRowSelected(1, true);
  dialog.ExecuteCommand(CDlgDrawList::IDC_SELECT);
  EXPECT_FALSE(dialog.IsRowChecked(0));
  EXPECT_TRUE(dialog.IsRowChecked(1));

  // New rates: the edit's value goes to the current channel; "All" restores every rate.
  dialog.SetCurrentRow(1);
  dialog.CommitNewRate(20.0f);
  EXPECT_EQ(dialog.RowTexts(1)[5], "20.000");
  dialog.ExecuteCommand(CDlgDrawList::IDC_RATE_ALL);
  EXPECT_EQ(dialog.RowTexts(1)[5], "40.000");
}

TEST(DlgDrawList, DesiredTimesOutsideTheRecordingAreAsked) {
  CTempDir dir;
  SLoadedRecording recording = OldRecording(dir);
  ASSERT_TRUE(recording.opened);
  CSetBoards& boards = *recording.boards;
  boards.m_dRecordingStart = 1.0;
  boards.m_dRecordingEnd = 5.0;
  boards.m_dExportStart = boards.m_dExportEnd = -1;
  CScriptedShell shell;
  CScopedShell useShell(shell);
  CHeadlessEventLoop loop;
  struct SCase {
    double start, end;
    int answer;
    bool asked, ends;
  };
  const SCase cases[] = {
      {1.0, 5.0, eAnswerNo, false, true},   // the whole recording
      {0.5, 5.0, eAnswerNo, true, false},   // starts before the recording: No keeps the dialog open
      {2.0, 5.00009, eAnswerNo, false, true},  // within the same 0.1 ms
      {2.0, 6.0, eAnswerYes, true, true},
  };
  for (const SCase& c : cases) {
    shell.prompts.clear();
    boards.m_dExportStart = boards.m_dExportEnd = -1;
    CDlgDrawList dialog(loop, 3, &boards);
    EXPECT_DOUBLE_EQ(dialog.m_dDesiredStart, 1.0);  // from the recording while none is set
    dialog.m_dDesiredStart = c.start;
    dialog.m_dDesiredEnd = c.end;
    if (c.asked) shell.QueueAnswer(c.answer);
    dialog.ExecuteCommand(IDOK);
    EXPECT_EQ(!shell.prompts.empty(), c.asked) << c.start << " " << c.end;
    EXPECT_EQ(dialog.GetResult() == IDOK, c.ends) << c.start << " " << c.end;
    EXPECT_DOUBLE_EQ(boards.m_dExportStart, c.ends ? c.start : -1) << c.start;
  }
}
