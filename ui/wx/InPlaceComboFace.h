#pragma once

#include <wx/combobox.h>
#include <wx/event.h>
#include <wx/weakref.h>

#include "ui/InPlaceCombo.h"

class CComboListCtrlFace;

// The window of the in-place editor: a read-only wxComboBox over the cell,
// child of the list. Return and Escape stay with it (the dialog around
// never sees them as OK or Cancel). The toolkit's list of choices is a
// window of its own: while it is open the edit goes on, and when it closes
// the edit ends with the choice taken there (which the toolkit gives the
// combo only after the list has closed).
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
  void OnDropDown(wxCommandEvent& event);
  void OnCloseUp(wxCommandEvent& event);
  void OnKillFocus(wxFocusEvent& event);
  // The focus left the combo: the edit ends unless the combo's own list
  // took it or the focus came back.
  void EndIfFocusGone();

  CInPlaceCombo* m_combo;
  // The toolkit's list of the combo is open (it has the focus then).
  bool m_bDropped = false;
  CComboListCtrlFace& m_list;
  wxWeakRef<wxComboBox> m_widget;
};
