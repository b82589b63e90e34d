/*
 * Runs a report list whose chosen columns are edited in place with one shared CInPlaceCombo.
 * Geometry comes from the IComboListView when one is set; otherwise rows are laid out at 17 pixels
 * with the list's own horizontal scroll offset. A click on an already selected row in a combo
 * column asks the parent for choices through WM_COMBOLIST_SETITEMS. It then scrolls the cell into
 * view with RevealColumn and opens the editor below the cell. When the editor ends, OnEndLabelEdit
 * stores the text and reports it to the parent through WM_COMBOLIST_CELL_EDITED.
 */
#include "ui/ComboListCtrl.h"

#include <algorithm>

#include "ui/InPlaceCombo.h"

CComboListCtrl::CComboListCtrl(CWindow& parent, uint32_t id) : CControl(parent, id) {}

// The editor's window goes first, while the list it sits on is still whole.
CComboListCtrl::~CComboListCtrl() { m_pCombo.reset(); }

// Keeps each column at most once: enabling a column twice, or disabling one that is absent,
// changes nothing.
void CComboListCtrl::SetComboColumn(int column, bool enable) {
  bool present = IsComboColumn(column);
  if (enable && !present) m_lstComboColumns.push_back(column);
  if (!enable && present) m_lstComboColumns.remove(column);
}

bool CComboListCtrl::IsComboColumn(int column) const {
  return std::find(m_lstComboColumns.begin(), m_lstComboColumns.end(), column) != m_lstComboColumns.end();
}

void CComboListCtrl::EnableHScroll(bool enable) {
  m_dwComboStyle = enable ? (m_dwComboStyle | WS_HSCROLL) : (m_dwComboStyle & ~WS_HSCROLL);
}

void CComboListCtrl::EnableVScroll(bool enable) {
  m_dwComboStyle = enable ? (m_dwComboStyle | WS_VSCROLL) : (m_dwComboStyle & ~WS_VSCROLL);
}

bool CComboListCtrl::ItemBounds(int row, SRect& rect) const {
  if (m_pView) return m_pView->GetItemBounds(row, rect);
  if (!IsValidItem(row)) return false;
  int width = 0;
  for (int c = 0; c < GetColumnCount(); ++c) width += GetColumnWidth(c);
  // Headless rows span all column widths, shifted left by the scroll offset; for example, row 2
  // covers y 34 to 51.
  rect = {-m_headlessScrollX, row * kHeadlessRowHeight, width - m_headlessScrollX, (row + 1) * kHeadlessRowHeight};
  return true;
}

SRect CComboListCtrl::ClientRect() const { return m_pView ? m_pView->GetClientRect() : m_headlessClient; }

int CComboListCtrl::HitTestRow(SPoint point) const {
  if (m_pView) return m_pView->HitTest(point);
  if (point.y < 0) return -1;
  // For example, y = 40 falls in row 2, which is returned only if that row exists.
  int row = point.y / kHeadlessRowHeight;
  return IsValidItem(row) ? row : -1;
}

// On failure *row may already be set while *column stays 0. A point past the last column also
// returns false.
bool CComboListCtrl::CellFromPoint(const SPoint& point, int* row, int* column) const {
  if (!row || !column) return false;
  *row = HitTestRow(point);
  *column = 0;
  SRect bounds;
  if (*row < 0 || !ItemBounds(*row, bounds) || !bounds.Contains(point)) return false;
  int left = bounds.left;
  for (int c = 0; c < GetColumnCount(); ++c) {
    int width = GetColumnWidth(c);
    // Both edges belong to the column: a point on a shared edge goes to the earlier one.
    if (point.x >= left && point.x <= left + width) {
      *column = c;
      return true;
    }
    left += width;
  }
  return false;
}

void CComboListCtrl::GetCellRect(int column, int row, SRect& rect) {
  ItemBounds(row, rect);
  RevealColumn(column, rect);
}

void CComboListCtrl::RevealColumn(int column, SRect& rect) {
  int offset = 0;
  for (int c = 0; c < column; ++c) offset += GetColumnWidth(c);
  int width = GetColumnWidth(column);
  int x = rect.left + offset;
  SRect client = ClientRect();
  int dx = 0;
  // If the cell's left edge is outside the client, the scroll is by x, which moves that edge to
  // the left of the client. If only the right edge overflows, the scroll is just enough: with x =
  // 350, width 100 and right 400, dx is 50.
  if (x < client.left || x > client.right) {
    dx = x;
  } else if (x + width > client.right) {
    dx = x + width - client.right;
  }
  // The list may scroll in steps: the cell goes where the scroll really put it.
  int scrolled = dx;
  if (m_pView) {
    scrolled = m_pView->Scroll(dx);
  } else {
    // The headless scroll never goes below 0: at 20 with dx = -50 it scrolls only -20.
    scrolled = std::max(0, m_headlessScrollX + dx) - m_headlessScrollX;
    m_headlessScrollX += scrolled;
  }
  rect.left = x - scrolled;
  rect.right = rect.left + width;
}

CInPlaceCombo* CComboListCtrl::BeginComboEdit(int row, int column, const CStringList& choices, const std::string& text,
                                              int selection) {
  if (!IsValidItem(row) || (m_pView && !m_pView->EnsureVisible(row))) return nullptr;
  if (column < 0 || column >= GetColumnCount() || GetColumnWidth(column) < kMinEditWidth) return nullptr;
  SRect rect;
  GetCellRect(column, row, rect);
  int height = rect.Height();
  // The editor drops below the cell for up to ten choices plus the cell itself: a 17-pixel cell
  // with 3 choices grows by 68, and with 20 choices by 187.
  rect.bottom += height * (std::min(static_cast<int>(choices.size()), kMaxDropRows) + 1);
  // The editor is created once and reused for later edits.
  if (!m_pCombo) m_pCombo = std::make_unique<CInPlaceCombo>();
  CInPlaceCombo* combo = m_pCombo.get();
  if (!combo->OpenEdit(m_dwComboStyle, rect, *this, 0, row, column, choices, text, selection)) return nullptr;
  return combo;
}

bool CComboListCtrl::OnLButtonDown(SPoint point, bool shift, bool control) {
  int row = -1;
  int column = -1;
  // Clicks with shift or control, and clicks outside a cell, are left to the list's own handling.
  if (!CellFromPoint(point, &row, &column) || shift || control) return false;
  if (!IsComboColumn(column)) return false;
  if (!IsSelected(row)) return false;  // the first click only selects the row
  std::string text = GetItemText(row, column);
  CStringList choices;
  if (CWindow* parent = GetParent()) {
    parent->SendMessage(WM_COMBOLIST_SETITEMS, static_cast<uintptr_t>(column), reinterpret_cast<intptr_t>(&choices));
  }
  if (CInPlaceCombo* combo = BeginComboEdit(row, column, choices, text, -1)) combo->SelectString(text);
  return true;
}

void CComboListCtrl::DefaultClick(SPoint point) {
  int row = HitTestRow(point);
  if (row < 0) return;
  // Selects only the clicked row and moves the focus to it.
  for (int r = 0; r < GetItemCount(); ++r) StoreSelected(r, r == row);
  StoreFocused(row);
}

void CComboListCtrl::OnScroll() {
  // Ending an open edit through its kill-focus handling keeps the editor from staying over a cell
  // that the scroll has moved.
  if (m_pCombo && m_pCombo->IsEditing()) m_pCombo->OnKillFocus();
}

void CComboListCtrl::OnEndLabelEdit(const SListEditInfo& info) {
  // An edit whose row is no longer selected is dropped, neither stored nor reported.
  if (!IsSelected(info.iItem)) return;
  SetCellText(info.iItem, info.iSubItem, info.pszText);
  SListEditInfo edited = info;
  edited.idFrom = GetDlgCtrlID();
  if (CWindow* parent = GetParent()) {
    parent->SendMessage(WM_COMBOLIST_CELL_EDITED, GetDlgCtrlID(), reinterpret_cast<intptr_t>(&edited));
  }
}

void CComboListCtrl::SetCellText(int row, int column, const std::string& text) {
  if (SetItemText(row, column, text) && m_pView) m_pView->CellChanged(row, column);
}
