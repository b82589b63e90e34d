/*
 * Ties a CListCtrlEditable model to a report-style wxListCtrl. Mouse, scroll, selection and header
 * events are bound to the face's methods, which forward them to the model. The model answers
 * through the view overrides to show or hide the edit box, rewrite a cell, mirror the selection or
 * scroll to a row. m_bShowing marks changes the face itself makes to the widget, so the selection
 * events they raise are not sent back to the model. The edit box is created on the first
 * ShowEditBox as a child of the list and held by a weak reference.
 */
#include "merging/wx/ListCtrlEditableFace.h"

#include <algorithm>

CListCtrlEditableFace::CListCtrlEditableFace(CListCtrlEditable& model, wxWindow* parent)
    : CControlFace(model, new wxListCtrl(parent, static_cast<int>(model.GetDlgCtrlID()), wxDefaultPosition,
                                         wxDefaultSize, wxLC_REPORT | wxLC_HRULES | wxLC_VRULES)) {
  wxListCtrl* list = Widget();
  // Clicks and scrolls are bound on the window RowsWindow returns, not on the list itself; every
  // scroll kind goes to OnScroll.
  RowsWindow()->Bind(wxEVT_LEFT_DOWN, &CListCtrlEditableFace::OnLeftDown, this);
  wxWindow* rows = RowsWindow();
  rows->Bind(wxEVT_SCROLLWIN_TOP, &CListCtrlEditableFace::OnScroll, this);
  rows->Bind(wxEVT_SCROLLWIN_BOTTOM, &CListCtrlEditableFace::OnScroll, this);
  rows->Bind(wxEVT_SCROLLWIN_LINEUP, &CListCtrlEditableFace::OnScroll, this);
  rows->Bind(wxEVT_SCROLLWIN_LINEDOWN, &CListCtrlEditableFace::OnScroll, this);
  rows->Bind(wxEVT_SCROLLWIN_PAGEUP, &CListCtrlEditableFace::OnScroll, this);
  rows->Bind(wxEVT_SCROLLWIN_PAGEDOWN, &CListCtrlEditableFace::OnScroll, this);
  rows->Bind(wxEVT_SCROLLWIN_THUMBTRACK, &CListCtrlEditableFace::OnScroll, this);
  // Handlers are the face's own methods, so that they go with it.
  list->Bind(wxEVT_LIST_ITEM_SELECTED, &CListCtrlEditableFace::OnSelection, this);
  list->Bind(wxEVT_LIST_ITEM_DESELECTED, &CListCtrlEditableFace::OnSelection, this);
  list->Bind(wxEVT_LIST_COL_CLICK, &CListCtrlEditableFace::OnHeaderClick, this);
  list->Bind(wxEVT_LIST_COL_BEGIN_DRAG, &CListCtrlEditableFace::OnHeaderDrag, this);
  // The model's view calls reach this face from here on; Refresh then fills the widget.
  model.SetView(this);
  Refresh();
}

CListCtrlEditableFace::~CListCtrlEditableFace() {
  // While a model is still attached, ModelGone clears its view so it no longer calls this face.
  if (m_model) ModelGone();
}

void CListCtrlEditableFace::ModelGone() { m_model->SetView(nullptr); }

void CListCtrlEditableFace::Refresh() {
  wxListCtrl* list = Widget();
  if (!list || !m_model) return;
  // The SetItemState calls below raise selection events; OnSelection ignores them while this flag
  // is set.
  m_bShowing = true;
  // Columns are made once, so that widths the user set stay.
  if (list->GetColumnCount() != m_model->GetColumnCount()) {
    // ClearAll removes the rows as well; the row loop below puts them back. Model column widths
    // are applied only here.
    list->ClearAll();
    for (int c = 0; c < m_model->GetColumnCount(); ++c)
      list->InsertColumn(c, ToWx(m_model->GetColumn(c).title),
                         m_model->IsColumnRightAligned(c) ? wxLIST_FORMAT_RIGHT : wxLIST_FORMAT_LEFT,
                         m_model->GetColumnWidth(c));
  }
  // Titles the model changed (the shift column's names its mode).
  for (int c = 0; c < m_model->GetColumnCount(); ++c) {
    wxListItem column;
    column.SetMask(wxLIST_MASK_TEXT);
    list->GetColumn(c, column);
    if (FromWx(column.GetText()) == m_model->GetColumn(c).title) continue;
    column.SetText(ToWx(m_model->GetColumn(c).title));
    list->SetColumn(c, column);
  }
  while (list->GetItemCount() > m_model->GetItemCount()) list->DeleteItem(list->GetItemCount() - 1);
  for (int r = 0; r < m_model->GetItemCount(); ++r) {
    if (r >= list->GetItemCount()) list->InsertItem(r, wxString());
    for (int c = 0; c < m_model->GetColumnCount(); ++c) list->SetItem(r, c, ToWx(m_model->GetItemText(r, c)));
    // The widget's selection is made to match the model's row by row.
    list->SetItemState(r, m_model->IsSelected(r) ? wxLIST_STATE_SELECTED : 0, wxLIST_STATE_SELECTED);
  }
  // A column narrower than a text of its own widens to show it whole (a
  // time cut short reads as another number).
  for (int c = 0; c < m_model->GetColumnCount(); ++c) {
    int widest = 0;
    for (int r = 0; r < m_model->GetItemCount(); ++r)
      widest = std::max(widest, list->GetTextExtent(ToWx(m_model->GetItemText(r, c))).GetWidth());
    // Text width in the list's font plus 16 DIP of margin: a widest text of 70 pixels at 100%
    // scaling needs 86, so a column 80 wide grows to 86 and one 120 wide stays.
    const int needed = widest + list->FromDIP(16);
    // A column with no text or no rows is never resized.
    if (widest > 0 && list->GetColumnWidth(c) < needed) list->SetColumnWidth(c, needed);
  }
  m_bShowing = false;
}

bool CListCtrlEditableFace::CellAt(wxPoint point, int& row, int& column) const {
  wxListCtrl* list = Widget();
  // Both stay -1 when no cell holds the point.
  row = column = -1;
  if (!list) return false;
  // Cell rectangles are in the list's coordinates.
  const wxPoint inList = point + RowsWindow()->GetPosition();
  // Every cell is tried in turn; the first rectangle holding the point wins.
  for (int r = 0; r < list->GetItemCount(); ++r) {
    for (int c = 0; c < list->GetColumnCount(); ++c) {
      wxRect cell;
      if (list->GetSubItemRect(r, c, cell) && cell.Contains(inList)) {
        row = r;
        column = c;
        return true;
      }
    }
  }
  return false;
}

void CListCtrlEditableFace::OnLeftDown(wxMouseEvent& event) {
  event.Skip();  // the list selects the row
  int row = -1, column = -1;
  // The result is not checked: a click outside every cell reaches the model as row and column -1.
  CellAt(event.GetPosition(), row, column);
  // The model acts once the list has handled the click, so that the edit
  // box keeps the focus it takes.
  // Queued on the face, so that it goes with the face.
  CallAfter(&CListCtrlEditableFace::OnClickHandled, row, column);
}

void CListCtrlEditableFace::OnSelection(wxListEvent& event) {
  event.Skip();
  // Only the user's selections reach the model, not those Refresh or SelectionChanged make.
  if (m_model && !m_bShowing)
    m_model->SetSelected(static_cast<int>(event.GetIndex()), event.GetEventType() == wxEVT_LIST_ITEM_SELECTED);
}

void CListCtrlEditableFace::OnHeaderClick(wxListEvent& event) {
  event.Skip();
  // A click on a header first commits any edit in progress.
  if (m_model) m_model->CommitEdit();
}

void CListCtrlEditableFace::OnHeaderDrag(wxListEvent& event) {
  event.Skip();
  if (m_model) m_model->OnHeaderBeginTrack();
}

void CListCtrlEditableFace::OnClickHandled(int row, int column) {
  if (m_model) m_model->OnClick(row, column);
}

void CListCtrlEditableFace::OnEditText(wxCommandEvent&) {
  // Each change of the text is passed to the model as it is typed.
  if (m_model && m_edit) m_model->SetEditText(FromWx(m_edit->GetValue()));
}

void CListCtrlEditableFace::OnEditEnter(wxCommandEvent&) {
  // Enter in the edit box reaches the model as its eEnter key.
  if (m_model) m_model->OnKeyDown(CListCtrlEditable::EKey::eEnter);
}

void CListCtrlEditableFace::OnScroll(wxScrollWinEvent& event) {
  // Skip lets the list scroll itself; the model is told which way it scrolled.
  event.Skip();
  if (!m_model) return;
  if (event.GetOrientation() == wxHORIZONTAL) {
    m_model->OnHScroll();
  } else {
    m_model->OnVScroll();
  }
}

void CListCtrlEditableFace::OnEditKey(wxKeyEvent& event) {
  // Tab is consumed only when the model's OnKeyDown returns true; any other key, or a Tab it
  // refuses, goes on to the default handling.
  if (m_model && event.GetKeyCode() == WXK_TAB && m_model->OnKeyDown(CListCtrlEditable::EKey::eTab)) return;
  event.Skip();
}

void CListCtrlEditableFace::ShowEditBox(int row, int column, const std::string& text) {
  wxListCtrl* list = Widget();
  if (!list) return;
  wxRect cell;
  // The rectangle is in list coordinates, which fits the edit box as a child of the list.
  list->GetSubItemRect(row, column, cell);
  if (!m_edit) {
    // Made once and reused; wxTE_PROCESS_ENTER turns Enter into wxEVT_TEXT_ENTER and
    // wxTE_PROCESS_TAB lets Tab reach OnEditKey, so the handlers below are bound just once.
    m_edit = new wxTextCtrl(list, static_cast<int>(CListCtrlEditable::kEditBoxId), wxEmptyString, cell.GetPosition(),
                            cell.GetSize(), wxTE_PROCESS_ENTER | wxTE_PROCESS_TAB | wxBORDER_SIMPLE);
    m_edit->SetFont(list->GetFont());
    m_edit->Bind(wxEVT_TEXT, &CListCtrlEditableFace::OnEditText, this);
    m_edit->Bind(wxEVT_TEXT_ENTER, &CListCtrlEditableFace::OnEditEnter, this);
    m_edit->Bind(wxEVT_KEY_DOWN, &CListCtrlEditableFace::OnEditKey, this);
  } else {
    // A reused box is moved and sized to the new cell.
    m_edit->SetSize(cell);
  }
  // ChangeValue raises no wxEVT_TEXT, so loading the cell's text does not echo back to the model
  // through OnEditText.
  m_edit->ChangeValue(ToWx(text));
  m_edit->Show();
  m_edit->Raise();
  m_edit->SetFocus();
  m_edit->SelectAll();
  m_edit->SetInsertionPointEnd();
  m_edit->SelectAll();
}

void CListCtrlEditableFace::HideEditBox() {
  // Hidden, not destroyed, so the next ShowEditBox reuses it.
  if (m_edit) m_edit->Hide();
}

void CListCtrlEditableFace::CellTextChanged(int row, int column) {
  // Only the named cell is rewritten, from the model's text.
  if (Widget() && m_model) Widget()->SetItem(row, column, ToWx(m_model->GetItemText(row, column)));
}

void CListCtrlEditableFace::SelectionChanged() {
  wxListCtrl* list = Widget();
  if (!list || !m_model) return;
  // The earlier value is restored, so a call made while Refresh runs leaves the flag set.
  const bool showing = m_bShowing;
  m_bShowing = true;
  for (int r = 0; r < list->GetItemCount(); ++r)
    list->SetItemState(r, m_model->IsSelected(r) ? wxLIST_STATE_SELECTED : 0, wxLIST_STATE_SELECTED);
  m_bShowing = showing;
}

void CListCtrlEditableFace::EnsureCellVisible(int row, int column) {
  // Only the row is scrolled into view; the column is not used.
  if (Widget() && row >= 0 && row < Widget()->GetItemCount()) Widget()->EnsureVisible(row);
}
