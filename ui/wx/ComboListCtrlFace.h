#pragma once

#include <memory>

#include <wx/listctrl.h>

#include "ui/ComboListCtrl.h"
#include "ui/wx/ControlFace.h"

class CInPlaceComboFace;

// The face of a CComboListCtrl: a report-view wxListCtrl. Clicks go to the
// model first; the in-place editor is a read-only wxComboBox over the cell.
class CComboListCtrlFace : public CControlFace<CComboListCtrl, wxListCtrl>, public IComboListView {
 public:
  // listStyle: the selection style of the widget (one row by default).
  CComboListCtrlFace(CComboListCtrl& model, wxWindow* parent, long listStyle = wxLC_SINGLE_SEL);
  ~CComboListCtrlFace() override;

  // Rows, columns and texts of the model into the widget.
  void Refresh();
  // The list's own client window, where rows are drawn and clicked.
  wxWindow* RowsWindow() const;
  CInPlaceComboFace* ComboFace() const { return m_comboFace.get(); }

  bool GetItemBounds(int row, SRect& rect) const override;
  SRect GetClientRect() const override;
  int HitTest(SPoint point) const override;
  int Scroll(int dx) override;
  bool EnsureVisible(int row) override;
  void CellChanged(int row, int column) override;
  bool CreateComboWindow(CInPlaceCombo& combo, const SRect& rect, uint32_t style) override;
  void FocusList() override;

  // The combo's window is gone.
  void ComboClosed();

 private:
  void ModelGone() override;
  void OnLeftDown(wxMouseEvent& event);
  void OnScrollWin(wxScrollWinEvent& event);
  void OnSelected(wxListEvent& event);
  void OnDeselected(wxListEvent& event);
  void OnFocused(wxListEvent& event);
  void OnColumnDragged(wxListEvent& event);

  wxWindow* m_rows = nullptr;
  std::unique_ptr<CInPlaceComboFace> m_comboFace;
};
