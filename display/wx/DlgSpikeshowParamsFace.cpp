/*
 * Builds the options dialog: a titled box holding a three-column grid, with one row per unit
 * legend entry made of the unit's right-aligned label, an edit for its spike count and its colour
 * box, then hands the box to Finish.
 */
#include "display/wx/DlgSpikeshowParamsFace.h"

#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "display/wx/UnitLegendFace.h"

CDlgSpikeshowParamsFace::CDlgSpikeshowParamsFace(CDlgSpikeshowParams& model, wxWindow* parent)
    : CDialogFace(model, parent) {
  wxDialog* dialog = Widget();
  auto* box = new wxStaticBoxSizer(wxVERTICAL, dialog, "How many spikes to display");
  // Columns are label, edit and colour box, with 8 pixels between rows and 10 between columns.
  auto* grid = new wxFlexGridSizer(3, 8, 10);
  for (size_t i = 0; i < kUnitLegend.size(); ++i) {
    const SUnitLegendEntry& unit = kUnitLegend[i];
    grid->Add(new wxStaticText(box->GetStaticBox(), static_cast<int>(unit.textId), unit.label, wxDefaultPosition,
                               wxDefaultSize, wxALIGN_RIGHT),
              0, wxALIGN_CENTER_VERTICAL | wxALIGN_RIGHT);
    // Row i takes its edit id from kEdits[i], so kEdits must hold at least kUnitLegend.size() ids;
    // the model and legend share this order.
    grid->Add(new wxTextCtrl(box->GetStaticBox(), static_cast<int>(CDlgSpikeshowParams::kEdits[i]), "",
                             wxDefaultPosition, dialog->FromDIP(wxSize(70, -1))),
              0, wxALIGN_CENTER_VERTICAL);
    // The colour box is parented to the static box, like the label and edit, as a
    // wxStaticBoxSizer's controls must be.
    grid->Add(MakeUnitColourBox(box->GetStaticBox(), unit), 0, wxALIGN_CENTER_VERTICAL);
  }
  box->Add(grid, 0, wxALL, 10);
  auto* controls = new wxBoxSizer(wxVERTICAL);
  controls->Add(box, 1, wxEXPAND);
  Finish(controls);
}
