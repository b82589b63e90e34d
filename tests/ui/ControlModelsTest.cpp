/*
 * Tests the list controls on a headless event loop: the combo list with its in-place combo editor,
 * the combo box whose drop-down widens to its items, the checkbox list whose header box follows
 * the items, and the list box whose horizontal extent follows its strings. CChoicesDialog is the
 * parent the controls report to. It records the rows asking for choices, the edited cells and the
 * check changes, and it answers every choice request with the same three texts.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/window/HeadlessEventLoop.h"
#include "tests/platform/WindowTestHelpers.h"
#include "ui/ComboBoxWidth.h"
#include "ui/ComboListCtrl.h"
#include "ui/HScrollListBox.h"
#include "ui/InPlaceCombo.h"
#include "ui/KVListCtrl.h"

namespace {

// A dialog that answers the combo list as the program's dialogs do.
class CChoicesDialog : public CWindow {
 public:
  explicit CChoicesDialog(IEventLoop& loop) : CWindow(loop) {}
  std::vector<int> asked;
  std::vector<SListEditInfo> edited;
  std::vector<std::pair<uintptr_t, intptr_t>> checkChanges;

 protected:
  intptr_t OnMessage(uint32_t message, uintptr_t wParam, intptr_t lParam, const std::string&) override {
    // wParam carries the row asking for choices, and lParam points at the list to fill.
    if (message == WM_COMBOLIST_SETITEMS) {
      asked.push_back(static_cast<int>(wParam));
      auto* choices = reinterpret_cast<CStringList*>(lParam);
      *choices = {"Unit A", "Unit B", "Noise"};
    } else if (message == WM_COMBOLIST_CELL_EDITED) {
      // Copies the edit info so the tests can read it after the message.
      edited.push_back(*reinterpret_cast<const SListEditInfo*>(lParam));
    } else if (message == WM_KVLIST_CHECK_CHANGED) {
      checkChanges.emplace_back(wParam, lParam);
    }
    return 0;
  }
};

class ComboListCtrlTest : public ::testing::Test {
 protected:
  ComboListCtrlTest() {
    // Widths 50, 80 and 40 put Channel at x 0..50, Map to at 51..130 and Gain at 131..169.
    for (auto [title, width] : {std::pair{"Channel", 50}, {"Map to", 80}, {"Gain", 40}}) {
      list.InsertColumn(list.GetColumnCount(), title, width);
    }
    for (int r = 0; r < 3; ++r) {
      list.InsertItem(r, "ch" + std::to_string(r));
      // Every combo cell starts on the second choice, so an opened editor preselects index 1.
      list.SetItemText(r, 1, "Unit B");
    }
    list.SetComboColumn(1, true);
  }
  // A click as the list handles it.
  void Click(SPoint p, bool shift = false) {
    // The list handles the click first, and only a click it does not take falls to DefaultClick.
    if (!list.OnLButtonDown(p, shift, false)) list.DefaultClick(p);
  }

  CHeadlessEventLoop loop;
  CChoicesDialog dialog{loop};
  CComboListCtrl list{dialog, 1200};
};

TEST_F(ComboListCtrlTest, CellsFromPointsTakeSharedEdgesToTheEarlierColumn) {
  int row = -1, column = -1;
  // Rows are 17 high from y 0, so y 20 is row 1 and y 5 is row 0. x 50 lies on the edge between
  // Channel and Map to.
  ASSERT_TRUE(list.CellFromPoint({50, 20}, &row, &column));
  EXPECT_EQ(row, 1);
  EXPECT_EQ(column, 0);
  ASSERT_TRUE(list.CellFromPoint({51, 20}, &row, &column));
  EXPECT_EQ(column, 1);
  EXPECT_TRUE(list.CellFromPoint({169, 5}, &row, &column));
  EXPECT_EQ(column, 2);
  // 170 is 50 + 80 + 40, the right edge of the last column.
  EXPECT_FALSE(list.CellFromPoint({170, 5}, &row, &column));   // right of the last column
  EXPECT_FALSE(list.CellFromPoint({10, 200}, &row, &column));  // under the rows
  // Without a row pointer, no cell is reported.
  EXPECT_FALSE(list.CellFromPoint({10, 5}, nullptr, &column));
}

TEST_F(ComboListCtrlTest, RevealColumnScrollsJustEnough) {
  list.SetClientSize(100, 100);
  SRect rect{0, 0, 170, 17};
  // The client is 100 wide and column 1 ends at 130, so the view scrolls 30 and the column's rect
  // becomes 20..100.
  list.RevealColumn(1, rect);  // 50..130 sticks out on the right by 30
  EXPECT_EQ(list.GetScrollX(), 30);
  EXPECT_EQ(rect, (SRect{20, 0, 100, 17}));
  // This is the row rect as seen at scroll 30, where column 0 starts at -30.
  rect = {-30, 0, 140, 17};
  list.RevealColumn(0, rect);  // left edge off screen: scrolled to the client's left edge
  EXPECT_EQ(list.GetScrollX(), 0);
  EXPECT_EQ(rect, (SRect{0, 0, 50, 17}));
}

TEST_F(ComboListCtrlTest, FirstClickSelectsSecondOpensAndReturnCommits) {
  // The first click on an unselected row only selects it, and the shift click that follows opens
  // nothing.
  Click({60, 20});  // row 1, combo column, not selected yet
  EXPECT_TRUE(list.IsSelected(1));
  EXPECT_TRUE(dialog.asked.empty());
  Click({60, 20}, /*shift*/ true);
  EXPECT_TRUE(dialog.asked.empty());

  // A plain click on the selected row's combo cell asks the dialog for choices with the row, then
  // opens the editor over the cell.
  Click({60, 20});
  EXPECT_EQ(dialog.asked, std::vector<int>{1});
  CInPlaceCombo* combo = list.InPlaceCombo();
  ASSERT_NE(combo, nullptr);
  EXPECT_TRUE(combo->HasWindow());
  EXPECT_EQ(combo->GetCurSel(), 1);                             // the cell's text chooses "Unit B"
  // x 50..130 is column 1, and 17 is the top of row 1.
  EXPECT_EQ(combo->m_rect, (SRect{50, 17, 130, 17 + 17 * 5}));  // 5 cell heights for 3 choices

  // Choosing alone changes nothing. Return writes the choice into the cell and notifies the dialog
  // with the list's id, the row and the column.
  combo->OnSelect(2);
  combo->OnKeyDown(VK_RETURN);
  EXPECT_EQ(list.GetItemText(1, 1), "Noise");
  ASSERT_EQ(dialog.edited.size(), 1u);
  EXPECT_EQ(dialog.edited[0].idFrom, 1200u);
  EXPECT_EQ(dialog.edited[0].iItem, 1);
  EXPECT_EQ(dialog.edited[0].iSubItem, 1);
  EXPECT_EQ(dialog.edited[0].pszText, "Noise");
  // Return only posts the close, so the window stays until the loop runs.
  loop.PumpOnce();  // the posted close
  EXPECT_FALSE(combo->HasWindow());
}

TEST_F(ComboListCtrlTest, EscapeLeavesTheCellAndTellsNobody) {
  list.SetSelected(0, true);
  Click({60, 5});
  list.InPlaceCombo()->OnSelect(0);
  list.InPlaceCombo()->OnKeyDown(VK_ESCAPE);
  EXPECT_EQ(list.GetItemText(0, 1), "Unit B");
  EXPECT_TRUE(dialog.edited.empty());
}

TEST_F(ComboListCtrlTest, ATextWithoutChoiceOpensUnselectedAndCommitsEmpty) {
  list.SetItemText(2, 1, "zzz");
  list.SetSelected(2, true);
  // The cell text "zzz" matches no choice, so nothing is preselected.
  Click({60, 40});
  EXPECT_EQ(list.InPlaceCombo()->GetCurSel(), -1);
  list.OnScroll();  // scrolling ends the edit
  // Ending an edit with nothing chosen writes an empty text and still notifies the dialog.
  EXPECT_EQ(list.GetItemText(2, 1), "");
  ASSERT_EQ(dialog.edited.size(), 1u);
}

TEST_F(ComboListCtrlTest, ANewEditEndsTheOpenOneFirst) {
  list.SetSelected(0, true);
  list.SetSelected(1, true);
  Click({60, 5});
  list.InPlaceCombo()->OnSelect(2);
  // Opening a second editor first commits the open one with its choice.
  Click({60, 20});  // the first edit was never closed
  EXPECT_EQ(list.GetItemText(0, 1), "Noise");
  list.InPlaceCombo()->OnSelect(0);
  // Closing the drop-down commits, as Return does.
  list.InPlaceCombo()->OnCloseUp();
  EXPECT_EQ(list.GetItemText(1, 1), "Unit A");
  EXPECT_EQ(dialog.edited.size(), 2u);
}

// Each list has its editor: another list that goes leaves an open edit alone,
// and a list that goes before its editor's posted close leaves nothing behind.
TEST_F(ComboListCtrlTest, EachListOwnsItsEditor) {
  list.SetSelected(1, true);
  Click({60, 20});
  auto other = std::make_unique<CComboListCtrl>(dialog, 1201);
  other->InsertColumn(0, "Map to", 80);
  other->InsertItem(0, "Unit A");
  other->SetSelected(0, true);
  // Opens an editor on row 0, column 0 directly, with two choices and index 1 chosen.
  CInPlaceCombo* otherCombo = other->BeginComboEdit(0, 0, {"Unit A", "Noise"}, "", 1);
  ASSERT_NE(otherCombo, nullptr);
  EXPECT_NE(otherCombo, list.InPlaceCombo());
  otherCombo->OnKeyDown(VK_RETURN);  // commits, and posts the close of its window
  EXPECT_EQ(other->GetItemText(0, 0), "Noise");
  // The list goes before its editor's posted close is pumped, and the pump must not disturb the
  // first list's open edit.
  other.reset();
  loop.PumpOnce();

  ASSERT_NE(list.InPlaceCombo(), nullptr);
  EXPECT_TRUE(list.InPlaceCombo()->IsEditing());
  list.InPlaceCombo()->OnSelect(2);
  list.InPlaceCombo()->OnKeyDown(VK_RETURN);
  EXPECT_EQ(list.GetItemText(1, 1), "Noise");
  // There is one notice from each list, both sent to the shared dialog.
  EXPECT_EQ(dialog.edited.size(), 2u);
}

TEST_F(ComboListCtrlTest, DropHeightAndNarrowColumns) {
  list.SetSelected(0, true);
  CStringList twenty(20, "x");
  // Twenty choices open a drop-down only 12 cell heights tall.
  CInPlaceCombo* combo = list.BeginComboEdit(0, 1, twenty, "", -1);
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(combo->m_rect.Height(), 12 * 17);
  // A column 9 wide is too narrow to edit, and column 3 does not exist.
  list.SetColumnWidth(2, 9);
  EXPECT_EQ(list.BeginComboEdit(0, 2, twenty, "", -1), nullptr);
  EXPECT_EQ(list.BeginComboEdit(0, 3, twenty, "", -1), nullptr);
  list.EnableHScroll(true);
  list.EnableVScroll(true);
  EXPECT_EQ(list.GetComboStyle(), kDefaultComboStyle | WS_HSCROLL | WS_VSCROLL);
}

// Text widths are fixed by string: 8 for "0", 120 for "wide" and 40 for any other, with a 17 wide
// scroll bar.
class CFixedMeasure : public ITextMeasure {
 public:
  int TextWidth(const std::string& text) const override {
    if (text == "0") return 8;
    return text == "wide" ? 120 : 40;
  }
  int VerticalScrollBarWidth() const override { return 17; }
};

TEST(ComboBoxWidth, DropsDownToTheWidestItem) {
  CHeadlessEventLoop loop;
  CWindow dialog(loop);
  CComboBoxWidth combo(dialog, 1300);
  CFixedMeasure measure;
  combo.OnDropDown(measure);
  EXPECT_EQ(combo.GetDroppedWidth(), 8);
  combo.AddString("narrow");
  combo.AddString("wide");
  combo.OnDropDown(measure);
  // 145 is 120 for "wide", the widest item, plus 17 for the scroll bar plus 8.
  EXPECT_EQ(combo.GetDroppedWidth(), 145);
}

TEST(KVListCtrl, HeaderBoxFollowsTheItemsAndChecksAll) {
  CHeadlessEventLoop loop;
  CChoicesDialog dialog(loop);
  CKVListCtrl list(dialog, 1400);
  list.InsertColumn(0, "Channel", 80);
  // Returns the style before, which is none, and turning on checkboxes shows the header's box.
  EXPECT_EQ(list.SetExtendedStyle(LVS_EX_CHECKBOXES), 0u);
  EXPECT_TRUE(list.GetHeaderCtrl().IsCheckBoxShown());
  for (int r = 0; r < 3; ++r) list.InsertItem(r, "ch" + std::to_string(r));

  list.SetCheck(0, true);
  list.SetCheck(1, true);
  // With two of three rows checked, the header box stays clear.
  EXPECT_EQ(list.GetHeaderCtrl().GetCheck(), 0);
  list.SetCheck(2, true);  // the last unchecked item
  EXPECT_EQ(list.GetHeaderCtrl().GetCheck(), 1);
  list.OnHeaderItemClick(0, 0);  // all checked: the click clears all
  for (int r = 0; r < 3; ++r) EXPECT_FALSE(list.GetCheck(r));
  // Clicks with either argument nonzero leave the checks as they are.
  list.OnHeaderItemClick(1, 0);
  list.OnHeaderItemClick(0, 1);
  for (int r = 0; r < 3; ++r) EXPECT_FALSE(list.GetCheck(r));

  list.SetNotifyParent(true);
  list.OnHeaderItemClick(0, 0);
  EXPECT_TRUE(dialog.checkChanges.empty());  // posted, not sent
  list.SetSelected(1, true);                 // a selection is reported too
  while (loop.PumpOnce()) {
  }
  using Change = std::pair<uintptr_t, intptr_t>;
  // Each notice carries the list's id and a row: rows 0, 1 and 2 from the header click, then row 1
  // from the selection.
  EXPECT_EQ(dialog.checkChanges, (std::vector<Change>{{1400, 0}, {1400, 1}, {1400, 2}, {1400, 1}}));

  list.SetExtendedStyle(0);
  EXPECT_FALSE(list.GetHeaderCtrl().IsCheckBoxShown());
  // All three rows were checked, so the click clears them even with the box hidden.
  list.OnHeaderItemClick(0, 0);  // still toggles
  EXPECT_FALSE(list.GetCheck(0));
}

// The header box is ticked only while there are items and all are checked,
// also after items come and go.
TEST(KVListCtrl, HeaderBoxOfAnEmptyListIsClear) {
  CHeadlessEventLoop loop;
  CChoicesDialog dialog(loop);
  CKVListCtrl list(dialog, 1400);
  list.InsertColumn(0, "Channel", 80);
  list.SetExtendedStyle(LVS_EX_CHECKBOXES);
  auto header = [&] { return list.GetHeaderCtrl().GetCheck(); };
  list.OnHeaderItemClick(0, 0);  // nothing to check
  EXPECT_EQ(header(), 0);
  list.CheckAllItems();
  EXPECT_EQ(header(), 0);

  for (int r = 0; r < 2; ++r) list.InsertItem(r, "ch" + std::to_string(r));
  list.CheckAllItems();
  EXPECT_EQ(header(), 1);
  list.InsertItem(2, "new");  // unchecked
  // A new unchecked row clears the box, and removing it ticks the box again.
  EXPECT_EQ(header(), 0);
  list.DeleteItem(2);
  EXPECT_EQ(header(), 1);
  list.DeleteAllItems();
  EXPECT_EQ(header(), 0);
}

TEST(HScrollListBox, ExtentFollowsTheWidestString) {
  CHeadlessEventLoop loop;
  CWindow dialog(loop);
  CHScrollListBox box(dialog, 1500);
  box.AddString("abc");
  // As the expectations compute it, the extent is the longest string's length times 8, plus 3.
  EXPECT_EQ(box.GetHorizontalExtent(), 3 * 8 + 3);
  box.AddString("abcdefgh");
  EXPECT_EQ(box.GetHorizontalExtent(), 8 * 8 + 3);
  box.InsertString(0, "ab");
  EXPECT_EQ(box.GetHorizontalExtent(), 8 * 8 + 3);
  // After the insert the strings are ab, abc and abcdefgh. Deleting index 2 removes the longest,
  // so the extent falls back to abc's.
  box.DeleteString(2);
  EXPECT_EQ(box.GetHorizontalExtent(), 3 * 8 + 3);
  EXPECT_EQ(box.DeleteString(7), LB_ERR);
  box.ResetContent();
  EXPECT_EQ(box.GetHorizontalExtent(), 0);
  CHScrollListBox tabbed(dialog, 1501, /*useTabStops*/ true);
  tabbed.AddString("abc");
  // With tab stops the margin is 2 rather than 3.
  EXPECT_EQ(tabbed.GetHorizontalExtent(), 3 * 8 + 2);
}

}  // namespace
