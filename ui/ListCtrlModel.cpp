/*
 * Stores a report list's columns and rows in vectors and range-checks every index. Out-of-range
 * reads give empty text or zero, out-of-range writes do nothing and return false, and inserts
 * clamp their index. A row's texts may be shorter than the column count, and the Store methods
 * return whether the state actually changed, so callers notify only on real changes.
 */
#include "ui/ListCtrlModel.h"

#include <algorithm>

int CListCtrlModel::InsertColumn(int index, const std::string& title, int width) {
  // Clamping makes any index valid; with 3 columns, -5 inserts first and 99 appends at 3.
  index = std::clamp(index, 0, GetColumnCount());
  m_columns.insert(m_columns.begin() + index, SListColumn{title, width});
  // Every row gets an empty text at the new column. The min handles rows whose texts are shorter
  // than the index by appending at their end.
  for (SListRow& row : m_rows) row.texts.insert(row.texts.begin() + std::min<size_t>(index, row.texts.size()), "");
  return index;
}

int CListCtrlModel::GetColumnWidth(int index) const {
  return index >= 0 && index < GetColumnCount() ? m_columns[index].width : 0;
}

void CListCtrlModel::SetColumnWidth(int index, int width) {
  if (index >= 0 && index < GetColumnCount()) m_columns[index].width = width;
}

void CListCtrlModel::SetColumnTitle(int index, const std::string& title) {
  if (index >= 0 && index < GetColumnCount()) m_columns[index].title = title;
}

int CListCtrlModel::InsertItem(int index, const std::string& text) {
  index = std::clamp(index, 0, GetItemCount());
  SListRow row;
  // At least one text is made even with no columns, so texts[0] is always valid.
  row.texts.assign(std::max(1, GetColumnCount()), std::string());
  row.texts[0] = text;
  m_rows.insert(m_rows.begin() + index, std::move(row));
  return index;
}

bool CListCtrlModel::DeleteItem(int index) {
  if (!IsValidItem(index)) return false;
  m_rows.erase(m_rows.begin() + index);
  return true;
}

std::string CListCtrlModel::GetItemText(int row, int column) const {
  if (!IsValidItem(row) || column < 0 || column >= static_cast<int>(m_rows[row].texts.size())) return {};
  return m_rows[row].texts[column];
}

bool CListCtrlModel::SetItemText(int row, int column, const std::string& text) {
  // Column 0 is writable even with no columns. A short row is grown to the column, padding with
  // empty texts.
  if (!IsValidItem(row) || column < 0 || column >= std::max(1, GetColumnCount())) return false;
  auto& texts = m_rows[row].texts;
  if (static_cast<int>(texts.size()) <= column) texts.resize(column + 1);
  texts[column] = text;
  return true;
}

bool CListCtrlModel::SetItemData(int row, uintptr_t data) {
  if (!IsValidItem(row)) return false;
  m_rows[row].data = data;
  return true;
}

bool CListCtrlModel::StoreSelected(int row, bool selected) {
  if (!IsValidItem(row) || m_rows[row].selected == selected) return false;
  m_rows[row].selected = selected;
  return true;
}

bool CListCtrlModel::StoreFocused(int row) {
  // Refocusing the focused row reports no change. Otherwise every other row loses focus, so at
  // most one row is focused.
  if (!IsValidItem(row) || m_rows[row].focused) return false;
  for (SListRow& each : m_rows) each.focused = false;
  m_rows[row].focused = true;
  return true;
}

bool CListCtrlModel::StoreChecked(int row, bool checked) {
  if (!IsValidItem(row) || m_rows[row].checked == checked) return false;
  m_rows[row].checked = checked;
  return true;
}
