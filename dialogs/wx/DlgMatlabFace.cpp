/*
 * Builds the MatLab options dialog inside the dialog the base face made, and hands the result to
 * Finish with only the OK flag. It stacks two boxed radio pairs, a disabled check box, a gap-table
 * check box, a "Minimal gap size" field in milliseconds and a struct-array check box. Each control
 * carries one of the model's IDC ids.
 */
#include "dialogs/wx/DlgMatlabFace.h"

#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

CDlgMatlabFace::CDlgMatlabFace(CDlgMatlab& model, wxWindow* parent) : CDialogFace(model, parent) {
  wxDialog* dialog = Widget();
  auto* controls = new wxBoxSizer(wxVERTICAL);
  // The first button of each pair gets wxRB_GROUP, so it starts a new exclusive group and the
  // second button joins that group; without the flag the second pair would share one group with
  // the first. The buttons are children of the static box, as its sizer expects.
  auto radioGroup = [&](uint32_t first, const char* firstLabel, uint32_t second, const char* secondLabel) {
    auto* box = new wxStaticBoxSizer(wxVERTICAL, dialog, "");
    box->Add(new wxRadioButton(box->GetStaticBox(), static_cast<int>(first), firstLabel, wxDefaultPosition,
                               wxDefaultSize, wxRB_GROUP),
             0, wxALL, 3);
    box->Add(new wxRadioButton(box->GetStaticBox(), static_cast<int>(second), secondLabel), 0, wxALL, 3);
    controls->Add(box, 0, wxEXPAND | wxBOTTOM, 8);
  };
  radioGroup(CDlgMatlab::IDC_ALIGN, "&Align Channels by Adding Zeros", CDlgMatlab::IDC_AS_IS,
             "&Convert Channels As Is");
  radioGroup(CDlgMatlab::IDC_SEQUENTIAL, "Convert channels &sequentially", CDlgMatlab::IDC_TOGETHER,
             "Convert channels &together");

  auto* pad = new wxCheckBox(dialog, static_cast<int>(CDlgMatlab::IDC_PAD_SEGMENTS),
                             "Convert segmented without zero padding");
  pad->Disable();  // shows the value only
  controls->Add(pad, 0, wxBOTTOM, 6);
  controls->Add(new wxCheckBox(dialog, static_cast<int>(CDlgMatlab::IDC_GAP_TABLE),
                               "Build gap table when trial are saved to same file"),
                0, wxBOTTOM, 6);
  auto* gap = new wxBoxSizer(wxHORIZONTAL);
  gap->Add(new wxStaticText(dialog, wxID_ANY, "Minimal gap size:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
  // The 90-pixel width fixes the field's size; the -1 leaves its height to the platform.
  gap->Add(new wxTextCtrl(dialog, static_cast<int>(CDlgMatlab::IDC_MIN_GAP), "", wxDefaultPosition, wxSize(90, -1)),
           0, wxRIGHT, 5);
  gap->Add(new wxStaticText(dialog, wxID_ANY, "mSec"), 0, wxALIGN_CENTER_VERTICAL);
  controls->Add(gap, 0, wxLEFT | wxBOTTOM, 6);
  controls->Add(new wxCheckBox(dialog, static_cast<int>(CDlgMatlab::IDC_STRUCT),
                               "Build Channel Variables as a Struct Array"),
                0, wxBOTTOM, 6);
  // wxOK is the only button flag passed, unlike the Options and Splitter faces, which call Finish
  // without one.
  Finish(controls, wxOK);
}
