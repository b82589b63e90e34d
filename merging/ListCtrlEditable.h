#pragma once

#include <cstdint>
#include <string>

#include "ui/Control.h"
#include "ui/ListCtrlModel.h"

// Sent to the list's parent after the text of an edited cell was set:
// wParam the item, lParam the column.
inline constexpr uint32_t WM_LISTEDIT_CELL_CHANGED = 0x700;

// What the face shows of the in-place edit.
class IListCtrlEditableView {
 public:
  virtual ~IListCtrlEditableView() = default;
  // Lays the edit box over the cell (making it the first time), sets its
  // text with all of it selected and gives it the focus.
  virtual void ShowEditBox(int row, int column, const std::string& text) = 0;
  virtual void HideEditBox() = 0;
  virtual void CellTextChanged(int row, int column) = 0;
  virtual void SelectionChanged() = 0;
  // Scrolls the list a line so that the row shows whole.
  virtual void EnsureCellVisible(int row, int column) = 0;
};

// A report list whose cells of column 4 are edited in place: a click on
// such a cell lays an edit box over it; Enter, a click elsewhere, a scroll,
// a click on a column header or the start of a header drag puts the typed
// text into the cell and tells the parent (WM_LISTEDIT_CELL_CHANGED).
class CListCtrlEditable : public CControl, public CListCtrlModel {
 public:
  static constexpr int kEditColumn = 4;
  static constexpr uint32_t kEditBoxId = 1001;
  static constexpr uint32_t kEditBoxStyle = 0x54810080;

  enum class EKey { eEnter, eTab, eOther };

  CListCtrlEditable(CWindow& parent, uint32_t id) : CControl(parent, id) {}

  void SetView(IListCtrlEditableView* view) { m_pView = view; }

  // A click on a cell; -1 for a click outside the rows or columns.
  void OnClick(int item, int column);
  // A click on a column header.
  void CommitEdit();
  void OnVScroll() { CommitOnScroll(false); }
  void OnHScroll() { CommitOnScroll(true); }
  void OnHeaderBeginTrack() { CommitOnScroll(false); }
  // A key pressed in the list or its edit box; true when consumed.
  bool OnKeyDown(EKey key);
  // The text the user typed into the edit box.
  void SetEditText(const std::string& text) { m_sEditText = text; }
  const std::string& GetEditText() const { return m_sEditText; }

  bool IsEditVisible() const { return m_bEditVisible; }
  int GetCurrentItem() const { return m_nItem; }
  int GetCurrentColumn() const { return m_nColumn; }
  void SetSelected(int row, bool selected) { StoreSelected(row, selected); }
  // Numbers read better right-aligned.
  void SetColumnRightAligned(int column) { m_rightAligned |= 1u << column; }
  bool IsColumnRightAligned(int column) const { return column >= 0 && column < 32 && (m_rightAligned >> column & 1u); }

 private:
  void EditCell();
  void HideEdit();
  // Sets the current cell's text from the edit box and tells the parent.
  void SetCellFromEdit(const std::string& text);
  void CommitOnScroll(bool horizontal);
  void SelectOnly(int row);

  int m_nItem = 0;
  int m_nColumn = 0;
  bool m_bEditBox = false;
  bool m_bEditVisible = false;
  uint32_t m_rightAligned = 0;  // bit per column
  std::string m_sEditText;
  IListCtrlEditableView* m_pView = nullptr;
};
