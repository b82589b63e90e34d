/*
 * Keeps a table of strings with a fixed row 0. The current row and the selection end bound the
 * rows that the Yes/No setter and the deletion act on. Out-of-range cells are ignored on write and
 * read as empty.
 */
#include "dialogs/MSFlexGrid.h"

#include <algorithm>

CMSFlexGrid::CMSFlexGrid(int rows, int cols) : m_nCols(std::max(cols, 0)) { SetRows(rows); }

void CMSFlexGrid::SetRows(int rows) {
  // A negative count gives no rows; existing rows keep their text, and new rows get m_nCols empty
  // cells.
  m_cells.resize(static_cast<size_t>(std::max(rows, 0)), std::vector<std::string>(static_cast<size_t>(m_nCols)));
}

std::string CMSFlexGrid::GetTextMatrix(int row, int col) const {
  return IsCell(row, col) ? m_cells[static_cast<size_t>(row)][static_cast<size_t>(col)] : std::string();
}

void CMSFlexGrid::SetTextMatrix(int row, int col, const std::string& text) {
  if (IsCell(row, col)) m_cells[static_cast<size_t>(row)][static_cast<size_t>(col)] = text;
}

void CMSFlexGrid::SetYesNo(int row, int col, bool yes) { SetTextMatrix(row, col, yes ? "Yes" : "No"); }

std::pair<int, int> CMSFlexGrid::SelectedRows() const {
  // With current row 5 and selection end 2 in a 10-row grid, this gives rows 2 to 5. In a one-row
  // grid, first exceeds last, which means nothing is selected.
  const int first = std::max(std::min(m_nRow, m_nRowSel), 1);
  const int last = std::min(std::max(m_nRow, m_nRowSel), GetRows() - 1);
  return {first, last};
}

void CMSFlexGrid::SetSelectedYesNo(int col, bool yes) {
  const auto [first, last] = SelectedRows();
  for (int row = first; row <= last; ++row) SetYesNo(row, col, yes);
}

void CMSFlexGrid::DeleteSelectedRows() {
  const auto [first, last] = SelectedRows();
  if (first > last) return;
  const int count = last - first + 1;
  // With 6 rows and rows 2 to 3 selected, rows 4 and 5 move to 2 and 3 and are numbered "2" and
  // "3", then the grid shrinks to 4 rows.
  for (int row = last + 1; row < GetRows(); ++row) {
    const int target = row - count;
    for (int col = 1; col < m_nCols; ++col) SetTextMatrix(target, col, GetTextMatrix(row, col));
    SetTextMatrix(target, 0, std::to_string(target));
  }
  SetRows(GetRows() - count);
}

void CMSFlexGrid::OnDblClick(int row, int col) {
  if (row < 1 || col < 2 || !IsCell(row, col)) return;
  SetTextMatrix(row, col, GetTextMatrix(row, col) == "Yes" ? "No" : "Yes");
}
