#pragma once

#include <wx/listctrl.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

#include "merging/ListCtrlEditable.h"
#include "ui/wx/ControlFace.h"

// The face of a CListCtrlEditable: a report-view wxListCtrl; clicks on
// cells, header clicks and drags and scrolls go to the model, and the edit
// box is a wxTextCtrl laid over the edited cell.
class CListCtrlEditableFace : public CControlFace<CListCtrlEditable, wxListCtrl>, public IListCtrlEditableView {
 public:
  CListCtrlEditableFace(CListCtrlEditable& model, wxWindow* parent);
  ~CListCtrlEditableFace() override;

  // Columns (made once), rows, texts and selection of the model into the widget.
  void Refresh();
  wxTextCtrl* EditBox() const { return m_edit.get(); }
  wxWindow* RowsWindow() const { return Widget() ? RowsWindowOf(Widget()) : nullptr; }
  // The cell under a point of the rows window; false when none.
  bool CellAt(wxPoint point, int& row, int& column) const;

  void ShowEditBox(int row, int column, const std::string& text) override;
  void HideEditBox() override;
  void CellTextChanged(int row, int column) override;
  void SelectionChanged() override;
  void EnsureCellVisible(int row, int column) override;

 private:
  void ModelGone() override;
  void OnLeftDown(wxMouseEvent& event);
  void OnScroll(wxScrollWinEvent& event);
  void OnSelection(wxListEvent& event);
  void OnClickHandled(int row, int column);
  void OnEditText(wxCommandEvent& event);
  void OnEditEnter(wxCommandEvent& event);
  void OnHeaderClick(wxListEvent& event);
  void OnHeaderDrag(wxListEvent& event);
  void OnEditKey(wxKeyEvent& event);

  wxWeakRef<wxTextCtrl> m_edit;
  bool m_bShowing = false;  // the face itself changes the widget
};
