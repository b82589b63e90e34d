/*
 * Tests the merge's channel selection dialog on recordings built in a temporary folder: which
 * inputs and ports it lists, how checks reach the owner's selection on OK but not on Cancel, how
 * "use for all" copies one recording's flags to the others, and what an unreadable recording gets.
 * Each test saves recordings with CMapFileBuilder, builds the dialog on a headless event loop,
 * calls OnInitDialog, then reads the list control, the working list or the selection vector.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "merging/DlgMergingSelectChannels.h"
#include "platform/window/HeadlessEventLoop.h"
#include "tests/support/MapFileBuilder.h"
#include "tests/support/TempDir.h"

namespace {

// Continuous inputs 10001, 10002 (no data) and 10003, an output channel
// 10004 with data, and a port with data.
std::string SaveRecording(const CTempDir& dir, const std::string& name, bool withThird = true) {
  // Board 1 holds 10001, 10002, optionally 10003, and port 12000; board 2 holds only the output
  // 10004. Only 10001, 10003 (when present), 10004 and the port get data, so 10002 has none.
  mapbuild::CMapFileBuilder b;
  b.Header({.mapFormat = 4});
  b.System({.boards = 2, .groups = 0});
  b.Board({.channelRecords = int16_t(withThird ? 3 : 2), .portRecords = 1});
  b.Channel(mapbuild::Continuous(10001, "A1"));
  b.Channel(mapbuild::Continuous(10002, "A2"));
  if (withThird) b.Channel(mapbuild::Continuous(10003, "A3"));
  b.Port({.layout = 4, .boardNumber = 1, .id = 12000, .name = "P0"});
  // The second board's only channel record is an output: it is no channel.
  b.Board({.index = 1, .channelRecords = 1});
  mapbuild::SChannelFields output = mapbuild::Continuous(10004, "Out");
  output.inputFlag = 0;
  b.Channel(output);
  // Without the third channel there is neither a record nor data for 10003, so that recording has
  // nothing for "use for all" to copy onto.
  if (withThird) b.AnalogData(10003, {1}, 10);
  b.AnalogData(10001, {1}, 10);
  b.AnalogData(10001, {2}, 20);
  b.AnalogData(10004, {1}, 10);
  // A port item: the value, then the time stamp.
  b.ChannelData(12000, {1, 5, 0});
  b.EndMark();
  b.Save(dir.File(name));
  return dir.File(name);
}

// One list row as the tests compare it: the texts of columns 1 and 2 and the check; the defaulted
// == lets whole vectors of rows be compared.
struct SRow {
  std::string name, id;
  bool checked;
  bool operator==(const SRow&) const = default;
};

// Column 0 is not read; only the name and ID columns and the check state.
std::vector<SRow> Rows(const CKVListCtrl& list) {
  std::vector<SRow> rows;
  for (int r = 0; r < list.GetItemCount(); ++r)
    rows.push_back({list.GetItemText(r, 1), list.GetItemText(r, 2), list.GetCheck(r)});
  return rows;
}

// The user's check of a list item, as the face hands it over.
void Check(CHeadlessEventLoop& loop, CDlgMergingSelectChannels& dialog, int row) {
  // The check is set on the control and the dialog's reaction only happens once the loop runs its
  // pending events.
  dialog.m_channelList.SetCheck(row, true);
  loop.RunPending();
}

}  // namespace

TEST(SelectChannels, ListsTheInputsAndPortsThatCarryData) {
  CTempDir dir;
  const std::vector<std::string> paths = {SaveRecording(dir, "a.map")};
  std::vector<SMergeFileInfo> selection;
  CHeadlessEventLoop loop;
  CDlgMergingSelectChannels dialog(loop, selection, paths);
  dialog.OnInitDialog();
  EXPECT_EQ(dialog.m_channelList.GetColumn(1).title, "Channel");
  EXPECT_EQ(dialog.m_channelList.GetColumn(2).title, "ID");
  // 10002 (no data) and the output 10004 on the second board are both absent; the port is listed
  // after the channels.
  EXPECT_EQ(Rows(dialog.m_channelList),
            (std::vector<SRow>{{"A1", "10001", false}, {"A3", "10003", false}, {"P0", "12000", false}}));
  loop.RunPending();
  const SMergeFileInfo& entry = dialog.GetWorkingList().at(0);
  EXPECT_EQ(entry.GetFileName(), paths[0]);
  EXPECT_EQ(entry.GetChannelCount(), 3);
  EXPECT_EQ(entry.GetChannel(2).m_nChannelId, 12000);
  // Index 2 is the port, so the entry holds the three listed rows in list order and anything past
  // them throws.
  EXPECT_THROW(entry.GetChannel(3), std::out_of_range);
}

// Most recordings keep their samples in board data items: those count as data too.
TEST(SelectChannels, BoardDataItemsCountAsData) {
  CTempDir dir;
  mapbuild::CMapFileBuilder b;
  b.Header({.mapFormat = 4});
  b.System({.boards = 1, .groups = 0});
  b.Board({.channelRecords = 3, .analogIn = 3, .digitalIn = 0, .portRecords = 1});
  for (uint16_t id : {10001, 10002, 10003}) b.Channel(mapbuild::Continuous(id, "A" + std::to_string(id % 10), 5));
  b.Port({.layout = 4, .boardNumber = 1, .id = 12000, .name = "P0"});
  // The board data carry 10003, a restart, the port and 10001, but nothing for 10002, which
  // therefore stays unlisted just as in record-based recordings.
  b.BoardData(1, mapbuild::CBoardItems().Analog(10003, {1, 2, 3}, 0).Restart(7).Port(12000, 5, 0).Analog(10001, {4, 5, 6}, 0));
  b.EndMark();
  const std::vector<std::string> paths = {dir.File("board.map")};
  b.Save(paths[0]);
  std::vector<SMergeFileInfo> selection;
  CHeadlessEventLoop loop;
  CDlgMergingSelectChannels dialog(loop, selection, paths);
  dialog.OnInitDialog();
  EXPECT_EQ(Rows(dialog.m_channelList),
            (std::vector<SRow>{{"A1", "10001", false}, {"A3", "10003", false}, {"P0", "12000", false}}));
}

TEST(SelectChannels, OkWritesTheChecksBackAndCanApplyThemToEveryRecording) {
  CTempDir dir;
  const std::vector<std::string> paths = {SaveRecording(dir, "a.map"), SaveRecording(dir, "b.map"),
                                          SaveRecording(dir, "c.map", false)};
  std::vector<SMergeFileInfo> selection;
  CHeadlessEventLoop loop;
  {
    // Cancel keeps the owner's selection as it was.
    CDlgMergingSelectChannels dialog(loop, selection, paths);
    dialog.OnInitDialog();
    // Row 1 is A3; after Cancel the owner's selection is still empty.
    Check(loop, dialog, 1);
    dialog.ExecuteCommand(IDCANCEL);
    EXPECT_TRUE(selection.empty());
  }
  {
    // b's port checked first; then 10003 of a for all.
    CDlgMergingSelectChannels dialog(loop, selection, paths);
    dialog.OnInitDialog();
    // Switching to file 1 shows b's rows, where row 2 is its port; switching back to file 0 shows
    // a again.
    dialog.OnFileSelChange(1);
    Check(loop, dialog, 2);
    dialog.OnFileSelChange(0);
    Check(loop, dialog, 1);
    EXPECT_EQ(Rows(dialog.m_channelList)[1], (SRow{"A3", "10003", true}));
    // With "use for all", OK copies a's flags onto every recording's shared channels, which also
    // clears b's port check.
    dialog.SetUseForAll(true);
    dialog.ExecuteCommand(IDOK);
    EXPECT_EQ(dialog.GetResult(), IDOK);
  }
  ASSERT_EQ(selection.size(), 3u);
  auto selected = [&](size_t file) {
    std::vector<int> ids;
    for (const SMergeChannelInfo& c : selection[file].m_aChannels)
      if (c.m_bSelected) ids.push_back(c.m_nChannelId);
    return ids;
  };
  EXPECT_EQ(selected(0), std::vector<int>{10003});
  // b takes a's flags for the channels it shares: its port is cleared again.
  EXPECT_EQ(selected(1), std::vector<int>{10003});
  EXPECT_EQ(selected(2), std::vector<int>{});  // c has no 10003

  // Reordered rows keep their checks; a row no longer there is dropped.
  CDlgMergingSelectChannels again(loop, selection, {paths[1], paths[0]});
  again.OnInitDialog();
  EXPECT_EQ(Rows(again.m_channelList)[1].checked, true);
  again.ExecuteCommand(IDOK);
  ASSERT_EQ(selection.size(), 2u);
  EXPECT_EQ(selection[0].GetFileName(), paths[0]);
  EXPECT_EQ(selection[1].GetFileName(), paths[1]);
}

TEST(SelectChannels, ARecordingThatCannotBeReadGetsAnEmptyEntry) {
  CTempDir dir;
  std::vector<SMergeFileInfo> selection;
  CHeadlessEventLoop loop;
  // A file that cannot be opened still gets one working entry, with no channels and no list rows.
  CDlgMergingSelectChannels dialog(loop, selection, {dir.File("missing.map")});
  dialog.OnInitDialog();
  ASSERT_EQ(dialog.GetWorkingList().size(), 1u);
  EXPECT_EQ(dialog.GetWorkingList()[0].GetChannelCount(), 0);
  EXPECT_EQ(dialog.m_channelList.GetItemCount(), 0);
}
