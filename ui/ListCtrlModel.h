#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Rows, columns and row states of a report-view list, shared by the list
// control models.
struct SListColumn {
  std::string title;
  int width = 0;
};

struct SListRow {
  std::vector<std::string> texts;  // one per column
  bool selected = false;
  bool focused = false;
  bool checked = false;
  uintptr_t data = 0;  // the owner's value for the row
};

class CListCtrlModel {
 public:
  int InsertColumn(int index, const std::string& title, int width);
  int GetColumnCount() const { return static_cast<int>(m_columns.size()); }
  const SListColumn& GetColumn(int index) const { return m_columns[index]; }
  int GetColumnWidth(int index) const;
  void SetColumnWidth(int index, int width);
  void SetColumnTitle(int index, const std::string& title);

  int InsertItem(int index, const std::string& text);
  bool DeleteItem(int index);
  void DeleteAllItems() { m_rows.clear(); }
  int GetItemCount() const { return static_cast<int>(m_rows.size()); }
  bool IsValidItem(int index) const { return index >= 0 && index < GetItemCount(); }
  std::string GetItemText(int row, int column) const;
  bool SetItemText(int row, int column, const std::string& text);
  uintptr_t GetItemData(int row) const { return IsValidItem(row) ? m_rows[row].data : 0; }
  bool SetItemData(int row, uintptr_t data);

  bool IsSelected(int row) const { return IsValidItem(row) && m_rows[row].selected; }
  bool IsChecked(int row) const { return IsValidItem(row) && m_rows[row].checked; }
  // Plain state changes; the controls decide whom to tell.
  bool StoreSelected(int row, bool selected);
  bool StoreFocused(int row);
  bool StoreChecked(int row, bool checked);

 private:
  std::vector<SListColumn> m_columns;
  std::vector<SListRow> m_rows;
};
