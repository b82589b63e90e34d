#pragma once

#include <wx/imaglist.h>
#include <wx/listctrl.h>

#include "ui/KVListCtrl.h"
#include "ui/wx/ControlFace.h"

// The face of a CKVListCtrl: a report-view wxListCtrl with item check
// boxes; the first column's header shows the model's check box as an image
// drawn by the platform's renderer, and a click on it goes to the model.
class CKVListCtrlFace : public CControlFace<CKVListCtrl, wxListCtrl>, public IKVListFace, public IKVHeaderFace {
 public:
  CKVListCtrlFace(CKVListCtrl& model, wxWindow* parent);
  ~CKVListCtrlFace() override;

  // Rows, columns, texts and checks of the model into the widget.
  void Refresh();
  // The image the first column's header shows: 0 checked, 1 empty, -1 none.
  int HeaderImage() const { return m_headerImage; }

  void ItemCheckChanged(int row, bool checked) override;
  void CheckBoxChanged(bool shown, bool checked) override;

 private:
  void ModelGone() override;
  void OnChecked(wxListEvent& event);
  void OnUnchecked(wxListEvent& event);
  void OnSelected(wxListEvent& event);
  void OnDeselected(wxListEvent& event);
  void OnFocused(wxListEvent& event);
  void OnColumnClick(wxListEvent& event);
  void OnColumnRightClick(wxListEvent& event);

  static constexpr int kHeaderImageUnknown = -2;  // not yet set on the widget's columns
  int m_headerImage = -1;
  bool m_bShowing = false;  // the face itself changes the widget
};
