#pragma once

#include <wx/combobox.h>
#include <wx/event.h>
#include <wx/weakref.h>

#include "ui/InPlaceCombo.h"

class CComboListCtrlFace;

// The window of the in-place editor: a read-only wxComboBox over the cell,
// child of the list. Return and Escape stay with it (the dialog around
// never sees them as OK or Cancel).
class CInPlaceComboFace : public wxEvtHandler, public IInPlaceComboFace {
 public:
  CInPlaceComboFace(CInPlaceCombo& combo, CComboListCtrlFace& list, const wxRect& rect);
  ~CInPlaceComboFace() override;

  wxComboBox* Widget() const { return m_widget.get(); }

  void SelectionChanged(int index) override;
  void DestroyFace() override;

 private:
  void OnCharHook(wxKeyEvent& event);
  void OnSelect(wxCommandEvent& event);
  void OnCloseUp(wxCommandEvent& event);
  void OnKillFocus(wxFocusEvent& event);

  CInPlaceCombo* m_combo;
  CComboListCtrlFace& m_list;
  wxWeakRef<wxComboBox> m_widget;
};
