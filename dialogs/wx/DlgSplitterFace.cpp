/*
 * Builds the Splitter dialog: a grid of size and time limits, followed by three output check
 * boxes, each carrying one of the model's ids. Finish is called without a button flag.
 */
#include "dialogs/wx/DlgSplitterFace.h"

#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

CDlgSplitterFace::CDlgSplitterFace(CDlgSplitter& model, wxWindow* parent) : CDialogFace(model, parent) {
  wxDialog* dialog = Widget();
  auto* controls = new wxBoxSizer(wxVERTICAL);
  // Three columns, so each tuple fills exactly one row: a label, an 80-pixel field and a unit
  // ("MB." or "Min.").
  auto* limits = new wxFlexGridSizer(3, 6, 8);
  for (auto [label, id, unit] : {std::tuple{"Size", CDlgSplitter::IDC_SIZE, "MB."},
                                 std::tuple{"Time", CDlgSplitter::IDC_TIME, "Min."}}) {
    limits->Add(new wxStaticText(dialog, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
    limits->Add(new wxTextCtrl(dialog, static_cast<int>(id), "", wxDefaultPosition, wxSize(80, -1)));
    limits->Add(new wxStaticText(dialog, wxID_ANY, unit), 0, wxALIGN_CENTER_VERTICAL);
  }
  controls->Add(limits, 0, wxBOTTOM, 10);
  // Each pair gives a check box its model id and its label, and the boxes are stacked in this
  // order.
  for (auto [id, label] : {std::pair{CDlgSplitter::IDC_MAP_FILES, "Corvent data files."},
                           std::pair{CDlgSplitter::IDC_PLEXON_FILES, "Plexon data files."},
                           std::pair{CDlgSplitter::IDC_CED_FILES, "CED data files."}}) {
    controls->Add(new wxCheckBox(dialog, static_cast<int>(id), label), 0, wxBOTTOM, 4);
  }
  Finish(controls);
}
