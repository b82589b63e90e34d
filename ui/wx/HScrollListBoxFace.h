#pragma once

#include <wx/listbox.h>

#include "ui/HScrollListBox.h"
#include "ui/wx/ControlFace.h"

// The face of a CHScrollListBox: a wxListBox with a horizontal scroll bar
// that reaches the model's extent; texts are measured in its font.
class CHScrollListBoxFace : public CControlFace<CHScrollListBox, wxListBox>, public IListBoxFace, public ITextMeasure {
 public:
  CHScrollListBoxFace(CHScrollListBox& model, wxWindow* parent);
  ~CHScrollListBoxFace() override;

  void StringsChanged() override;
  void ExtentChanged(int extent) override;
  int TextWidth(const std::string& text) const override;
  int TabbedTextWidth(const std::string& text) const override;

 private:
  void ModelGone() override;
};
