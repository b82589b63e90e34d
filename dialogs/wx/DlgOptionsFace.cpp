/*
 * Lays out the Options dialog as titled boxes stacked vertically, then calls Finish without a
 * button flag. The group helper creates a box and appends it at once, and the check helper puts a
 * check box with a model id inside a given box. The Plexon box holds a prompt and a row with the
 * board and port fields.
 */
#include "dialogs/wx/DlgOptionsFace.h"

#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

CDlgOptionsFace::CDlgOptionsFace(CDlgOptions& model, wxWindow* parent) : CDialogFace(model, parent) {
  wxDialog* dialog = Widget();
  auto* controls = new wxBoxSizer(wxVERTICAL);
  // Each box is appended as soon as it is made, so the boxes appear in call order; it is returned
  // so the caller can fill it.
  auto group = [&](const char* title) {
    auto* box = new wxStaticBoxSizer(wxVERTICAL, dialog, title);
    controls->Add(box, 0, wxEXPAND | wxBOTTOM, 8);
    return box;
  };
  auto check = [&](wxStaticBoxSizer* box, uint32_t id, const char* label) {
    box->Add(new wxCheckBox(box->GetStaticBox(), static_cast<int>(id), label), 0, wxALL, 3);
  };

  wxStaticBoxSizer* matrix = group("To insert in the text matrix file,check:");
  check(matrix, CDlgOptions::IDC_DATE, "Date");
  check(matrix, CDlgOptions::IDC_FIRST_TIMESTAMP, "Timestamp of the first row");
  check(matrix, CDlgOptions::IDC_CHANNEL_NUMBER, "No.Channel");
  check(matrix, CDlgOptions::IDC_CHANNEL_MODE, "Channel Mode");
  check(matrix, CDlgOptions::IDC_SAMPLING_RATE, "Sampling Rate");
  // A box holding a single check box is created inline and never named.
  check(group("After creating the text matrix file:"), CDlgOptions::IDC_DELETE_BINARY,
        "Delete the binary matrix file");
  check(group("Matlab compatibility in TXT-files"), CDlgOptions::IDC_MATLAB_COMPATIBLE, "Matlab compatibility ");

  wxStaticBoxSizer* plexon = group("Plexon compatibility:");
  // The Plexon texts and fields are children of the static box, not the dialog, as with the check
  // helper.
  wxWindow* box = plexon->GetStaticBox();
  plexon->Add(new wxStaticText(box, wxID_ANY, "Select the port to be converted as strobed port:"), 0, wxALL, 3);
  auto* fields = new wxBoxSizer(wxHORIZONTAL);
  fields->Add(new wxStaticText(box, wxID_ANY, "Board:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
  // Board and port are plain 70-pixel text fields; nothing here restricts their input.
  fields->Add(new wxTextCtrl(box, static_cast<int>(CDlgOptions::IDC_BOARD), "", wxDefaultPosition, wxSize(70, -1)),
              0, wxRIGHT, 15);
  fields->Add(new wxStaticText(box, wxID_ANY, "Port:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
  fields->Add(new wxTextCtrl(box, static_cast<int>(CDlgOptions::IDC_PORT), "", wxDefaultPosition, wxSize(70, -1)));
  plexon->Add(fields, 0, wxALL, 3);

  Finish(controls);
}
