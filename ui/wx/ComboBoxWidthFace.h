#pragma once

#include <wx/combobox.h>

#include "ui/ComboBoxWidth.h"
#include "ui/wx/ControlFace.h"

// The face of a CComboBoxWidth: a read-only wxComboBox whose drop-down is
// at least as wide as the model says.
class CComboBoxWidthFace : public CControlFace<CComboBoxWidth, wxComboBox>, public ITextMeasure {
 public:
  CComboBoxWidthFace(CComboBoxWidth& model, wxWindow* parent);

  // The model's items and selection into the widget.
  void Refresh();
  int TextWidth(const std::string& text) const override;
  int VerticalScrollBarWidth() const override;

 private:
  void OnDropDown(wxCommandEvent& event);
  void OnSelect(wxCommandEvent& event);
};
