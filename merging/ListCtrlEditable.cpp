/*
 * Edits the cells of column 4 in place. A click on such a cell copies its text into m_sEditText
 * and asks the view to show an edit box. Enter, Tab, a click elsewhere, a scroll or a header click
 * writes the text back with SetItemText, tells the view and sends WM_LISTEDIT_CELL_CHANGED to the
 * parent. m_nItem and m_nColumn name the current cell for every method, and m_bEditVisible decides
 * whether there is an edit to commit at all.
 */
#include "merging/ListCtrlEditable.h"

namespace {

// Strips spaces, tabs, CR and LF from both ends, so "  12 \n" gives "12"; empty or all-blank text
// gives an empty string.
std::string Trimmed(const std::string& text) {
  const char* space = " \t\r\n";
  const size_t first = text.find_first_not_of(space);
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(space) - first + 1);
}

}  // namespace

// The edit always starts from the cell's current text; m_bEditBox is never reset here, so it only
// records that an edit was ever opened.
void CListCtrlEditable::EditCell() {
  m_bEditBox = true;
  m_bEditVisible = true;
  m_sEditText = GetItemText(m_nItem, m_nColumn);
  if (m_pView) m_pView->ShowEditBox(m_nItem, m_nColumn, m_sEditText);
}

// The guard keeps the view from hearing HideEditBox for a box it already hid.
void CListCtrlEditable::HideEdit() {
  if (!m_bEditVisible) return;
  m_bEditVisible = false;
  if (m_pView) m_pView->HideEditBox();
}

void CListCtrlEditable::SetCellFromEdit(const std::string& text) {
  SetItemText(m_nItem, m_nColumn, text);
  if (m_pView) m_pView->CellTextChanged(m_nItem, m_nColumn);
  if (GetParent()) GetParent()->SendMessage(WM_LISTEDIT_CELL_CHANGED, static_cast<uintptr_t>(m_nItem), m_nColumn);
}

// Marks exactly one row selected (or none for an out-of-range row) before the view is told once.
void CListCtrlEditable::SelectOnly(int row) {
  for (int r = 0; r < GetItemCount(); ++r) StoreSelected(r, r == row);
  if (m_pView) m_pView->SelectionChanged();
}

void CListCtrlEditable::OnClick(int item, int column) {
  if (item < 0 || column < 0) {
    HideEdit();
    return;
  }
  // An open edit is committed only when the click lands on a different cell; a second click on the
  // same cell stores the text and reopens the edit with it.
  if (m_bEditVisible && IsValidItem(m_nItem) && m_nColumn == kEditColumn) {
    if (item != m_nItem || column != m_nColumn) {
      // The parent sees the row being edited selected while it hears of it.
      SelectOnly(m_nItem);
      CommitEdit();
      SelectOnly(item);
      HideEdit();
      m_nItem = item;
      m_nColumn = column;
      if (column == kEditColumn) {
        if (m_pView) m_pView->EnsureCellVisible(item, column);
        EditCell();
      }
      return;
    }
    SetCellFromEdit(m_sEditText);
  }
  if (m_pView) m_pView->EnsureCellVisible(item, column);
  m_nItem = item;
  m_nColumn = column;
  if (column == kEditColumn) {
    EditCell();
  } else {
    HideEdit();
  }
}

void CListCtrlEditable::CommitEdit() {
  if (!m_bEditBox || !m_bEditVisible || m_nColumn != kEditColumn) return;
  SetCellFromEdit(m_sEditText);
  // With the current cell set to -1, a later scroll or Enter finds no valid cell and does not
  // commit the same text again.
  m_nItem = -1;
  m_nColumn = -1;
  HideEdit();
}

void CListCtrlEditable::CommitOnScroll(bool horizontal) {
  if (!m_bEditBox || !m_bEditVisible || m_nColumn != kEditColumn || !IsValidItem(m_nItem)) return;
  if (horizontal && m_nItem < 0) return;
  // Here the box is hidden before the parent hears of the change, unlike Enter and clicks.
  SetItemText(m_nItem, m_nColumn, m_sEditText);
  if (m_pView) m_pView->CellTextChanged(m_nItem, m_nColumn);
  HideEdit();
  if (GetParent()) GetParent()->SendMessage(WM_LISTEDIT_CELL_CHANGED, static_cast<uintptr_t>(m_nItem), m_nColumn);
}

bool CListCtrlEditable::OnKeyDown(EKey key) {
  switch (key) {
    case EKey::eEnter:
      if (m_bEditBox && m_bEditVisible && IsValidItem(m_nItem) && m_nColumn == kEditColumn) {
        SetCellFromEdit(m_sEditText);
        HideEdit();
      }
      // Enter is never reported as consumed, even after a commit.
      return false;
    case EKey::eTab: {
      if (!IsValidItem(m_nItem) || m_nColumn != kEditColumn || !m_bEditVisible) return true;
      const std::string text = Trimmed(m_sEditText);
      // Blank or all-whitespace text leaves the cell as it was; Tab is consumed either way.
      if (!text.empty()) SetCellFromEdit(text);
      HideEdit();
      return true;
    }
    default:
      return false;
  }
}
