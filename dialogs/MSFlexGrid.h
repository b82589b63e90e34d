#pragma once

// A grid of text cells with a fixed row 0, a current row and a selection
// end row, and the program's Yes/No operations on it. No window of the
// program shows one today.

#include <string>
#include <vector>

class CMSFlexGrid {
 public:
  CMSFlexGrid(int rows, int cols);

  int GetRows() const { return static_cast<int>(m_cells.size()); }
  void SetRows(int rows);
  std::string GetTextMatrix(int row, int col) const;
  void SetTextMatrix(int row, int col, const std::string& text);
  // The current row and the other end of the selection.
  void SetRow(int row) { m_nRow = row; }
  void SetRowSel(int row) { m_nRowSel = row; }

  // "Yes" or "No" into one cell.
  void SetYesNo(int row, int col, bool yes);
  // "Yes" or "No" into a column of every selected row (row 0 excepted).
  void SetSelectedYesNo(int col, bool yes);
  // Removes the selected rows: the rows below move up (columns from 1 on),
  // column 0 of every row that received one is renumbered.
  void DeleteSelectedRows();
  // A double click in a cell of row 1 or more and column 2 or more turns
  // "Yes" into "No" and anything else into "Yes".
  void OnDblClick(int row, int col);

 private:
  bool IsCell(int row, int col) const { return row >= 0 && row < GetRows() && col >= 0 && col < m_nCols; }
  // The selected rows below the fixed row, lowest first; empty when none.
  std::pair<int, int> SelectedRows() const;

  int m_nCols;
  std::vector<std::vector<std::string>> m_cells;
  int m_nRow = 1;
  int m_nRowSel = 1;
};
