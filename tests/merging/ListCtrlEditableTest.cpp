/*
 * Checks CListCtrlEditable's in-place editing. CParent builds a list with five columns and three
 * rows, and records every WM_LISTEDIT_CELL_CHANGED message together with the cell's text and the
 * selected row at that moment. Each test drives the list through clicks, edit text, keys, scrolls
 * and header tracking. It then checks whether the edit box is visible, the cell text, the current
 * cell and how many notifications the parent received. In these tests column 4 opens the edit box,
 * while columns 0 and 2 do not.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "merging/ListCtrlEditable.h"
#include "platform/window/HeadlessEventLoop.h"
#include "ui/Dialog.h"

namespace {

// A parent that hears of every edited cell, with the selection at that moment.
class CParent : public CDialog {
 public:
  explicit CParent(IEventLoop& loop) : CDialog(loop, 100) {
    for (int c = 0; c < 5; ++c) list.InsertColumn(c, "C" + std::to_string(c), 60);
    for (int r = 0; r < 3; ++r) {
      list.InsertItem(r, "row" + std::to_string(r));
      // Column 4 holds "0.0", "1.0" and "2.0", which the edit box shows when it opens on that row.
      list.SetItemText(r, 4, std::to_string(r) + ".0");
    }
  }
  CListCtrlEditable list{*this, 1046};
  struct SChange {
    int item, column;
    std::string text;
    // Stays -1 when no row is selected; if several rows are selected, the last one wins.
    int selectedRow;
  };
  std::vector<SChange> changes;

 protected:
  // wParam carries the item and lParam the column; every other message is ignored.
  intptr_t OnMessage(uint32_t message, uintptr_t wParam, intptr_t lParam, const std::string&) override {
    if (message != WM_LISTEDIT_CELL_CHANGED) return 0;
    int selected = -1;
    for (int r = 0; r < list.GetItemCount(); ++r)
      if (list.IsSelected(r)) selected = r;
    // The text is read back from the list during the notification, so it shows what the edit wrote
    // into the cell.
    changes.push_back({int(wParam), int(lParam), list.GetItemText(int(wParam), int(lParam)), selected});
    return 0;
  }
};

}  // namespace

TEST(ListCtrlEditable, EnterPutsTheTypedTextIntoTheCellAndTellsTheParent) {
  CHeadlessEventLoop loop;
  CParent parent(loop);
  CListCtrlEditable& list = parent.list;
  list.OnClick(1, 4);
  ASSERT_TRUE(list.IsEditVisible());
  EXPECT_EQ(list.GetEditText(), "1.0");
  list.SetEditText("2.5");
  // Enter returns false here, while Tab returns true in the later test.
  EXPECT_FALSE(list.OnKeyDown(CListCtrlEditable::EKey::eEnter));
  EXPECT_FALSE(list.IsEditVisible());
  EXPECT_EQ(list.GetItemText(1, 4), "2.5");
  ASSERT_EQ(parent.changes.size(), 1u);
  EXPECT_EQ(std::make_pair(parent.changes[0].item, parent.changes[0].column), std::make_pair(1, 4));
  // Scrolling with no edit box shown sends nothing.
  list.OnVScroll();
  list.OnHScroll();
  EXPECT_EQ(parent.changes.size(), 1u);
}

TEST(ListCtrlEditable, ClicksAndScrollsEndTheEditWithOneNotification) {
  struct SCase {
    const char* what;
    // The action that ends the edit started on cell (0, 4).
    void (*end)(CListCtrlEditable&);
    bool editVisible;
    int item, column;  // the current cell afterwards
  } cases[] = {
      {"another row's column 4", [](CListCtrlEditable& l) { l.OnClick(2, 4); }, true, 2, 4},
      {"a column-0 cell", [](CListCtrlEditable& l) { l.OnClick(2, 0); }, false, 2, 0},
      {"a column header", [](CListCtrlEditable& l) { l.CommitEdit(); }, false, -1, -1},
      {"a vertical scroll", [](CListCtrlEditable& l) { l.OnVScroll(); }, false, 0, 4},
      {"a header drag", [](CListCtrlEditable& l) { l.OnHeaderBeginTrack(); }, false, 0, 4},
      {"the same cell again", [](CListCtrlEditable& l) { l.OnClick(0, 4); }, true, 0, 4},
  };
  // A fresh loop and parent per case start the count at zero, with the edit open on (0, 4) holding
  // "7".
  for (const SCase& c : cases) {
    CHeadlessEventLoop loop;
    CParent parent(loop);
    parent.list.OnClick(0, 4);
    parent.list.SetEditText("7");
    c.end(parent.list);
    // Every ending sends exactly one notification, even a click on the same cell, which commits
    // and then reopens the box.
    ASSERT_EQ(parent.changes.size(), 1u) << c.what;
    EXPECT_EQ(parent.changes[0].item, 0) << c.what;
    EXPECT_EQ(parent.changes[0].column, 4) << c.what;
    EXPECT_EQ(parent.changes[0].text, "7") << c.what;
    EXPECT_EQ(parent.list.IsEditVisible(), c.editVisible) << c.what;
    EXPECT_EQ(parent.list.GetCurrentItem(), c.item) << c.what;
    EXPECT_EQ(parent.list.GetCurrentColumn(), c.column) << c.what;
  }
  // Moving to another row: the edited row is selected while the parent
  // hears of it, then the clicked one; the box shows the new cell's text.
  CHeadlessEventLoop loop;
  CParent parent(loop);
  parent.list.OnClick(0, 4);
  parent.list.OnClick(2, 4);
  EXPECT_EQ(parent.changes.at(0).selectedRow, 0);
  EXPECT_TRUE(parent.list.IsSelected(2));
  EXPECT_EQ(parent.list.GetEditText(), "2.0");
}

TEST(ListCtrlEditable, TabCommitsTrimmedTextAndOtherColumnsAreNotEdited) {
  CHeadlessEventLoop loop;
  CParent parent(loop);
  CListCtrlEditable& list = parent.list;
  list.OnClick(1, 2);
  // A click in column 2 opens no box, so the Tab that follows sends nothing.
  EXPECT_FALSE(list.IsEditVisible());
  EXPECT_TRUE(list.OnKeyDown(CListCtrlEditable::EKey::eTab));
  EXPECT_TRUE(parent.changes.empty());
  list.OnClick(1, 4);
  list.SetEditText("  3.25 ");
  EXPECT_TRUE(list.OnKeyDown(CListCtrlEditable::EKey::eTab));
  // The surrounding spaces are trimmed before the text is stored.
  EXPECT_EQ(list.GetItemText(1, 4), "3.25");
  list.OnClick(1, 4);
  list.SetEditText("   ");
  list.OnKeyDown(CListCtrlEditable::EKey::eTab);
  EXPECT_EQ(list.GetItemText(1, 4), "3.25");
  // Blank text trims to nothing, which leaves the cell as it was and sends no notification.
  EXPECT_EQ(parent.changes.size(), 1u);
  // A click that hits no cell closes the box.
  list.OnClick(-1, -1);
  EXPECT_FALSE(list.IsEditVisible());
}
