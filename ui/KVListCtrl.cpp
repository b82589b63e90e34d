/*
 * Extends the shared list model so the header box follows the items. Inserts, deletes and check
 * changes recompute whether every item is checked and push that to the header. Check, selection
 * and focus changes act only when the stored state really changed, then redraw and, when enabled,
 * post WM_KVLIST_CHECK_CHANGED to the parent.
 */
#include "ui/KVListCtrl.h"

uint32_t CKVListCtrl::SetExtendedStyle(uint32_t style) {
  uint32_t previous = m_dwExStyle;
  m_dwExStyle = style;
  m_HeaderCtrl.ShowCheckBox((style & LVS_EX_CHECKBOXES) != 0);
  return previous;
}

int CKVListCtrl::InsertItem(int index, const std::string& text) {
  const int row = CListCtrlModel::InsertItem(index, text);
  UpdateHeaderCheck();
  return row;
}

bool CKVListCtrl::DeleteItem(int index) {
  const bool deleted = CListCtrlModel::DeleteItem(index);
  UpdateHeaderCheck();
  return deleted;
}

void CKVListCtrl::DeleteAllItems() {
  CListCtrlModel::DeleteAllItems();
  UpdateHeaderCheck();
}

void CKVListCtrl::CheckAll(bool check) {
  // Each changed row goes through OnItemChanged, so one message per changed row is posted; the
  // call after the loop covers an empty or unchanged list.
  for (int row = 0; row < GetItemCount(); ++row) SetCheck(row, check);
  UpdateHeaderCheck();
}

void CKVListCtrl::UpdateHeaderCheck() {
  // Starting false when empty makes an empty list show the header box clear.
  bool allChecked = GetItemCount() > 0;  // an empty list has nothing checked
  for (int row = 0; row < GetItemCount() && allChecked; ++row) allChecked = GetCheck(row);
  // The header is set only when the value differs, so unchanged lists cause no face updates.
  if (m_HeaderCtrl.GetCheck() != (allChecked ? 1 : 0)) m_HeaderCtrl.SetCheck(allChecked ? 1 : 0);
}

bool CKVListCtrl::SetCheck(int row, bool check) {
  // An invalid row gives false, while a valid row already in the wanted state gives true without
  // notifying anyone.
  if (!IsValidItem(row)) return false;
  if (StoreChecked(row, check)) {
    if (m_pFace) m_pFace->ItemCheckChanged(row, check);
    OnItemChanged(row);
  }
  return true;
}

void CKVListCtrl::SetSelected(int row, bool selected) {
  if (StoreSelected(row, selected)) OnItemChanged(row);
}

void CKVListCtrl::SetFocused(int row) {
  if (StoreFocused(row)) OnItemChanged(row);
}

void CKVListCtrl::OnHeaderItemClick(int item, int button) {
  if (item != 0 || button != 0) return;
  // A clear header checks all items and a set header clears them; for example, with 2 of 3 checked
  // the header is 0, so all 3 become checked.
  CheckAll(m_HeaderCtrl.GetCheck() == 0);
}

void CKVListCtrl::OnItemChanged(int item) {
  UpdateHeaderCheck();
  Invalidate();
  if (m_bNotifyParent && GetParent()) {
    GetParent()->PostMessage(WM_KVLIST_CHECK_CHANGED, GetDlgCtrlID(), item);
  }
}
