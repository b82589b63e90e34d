/*
 * Builds the channel properties dialog over a CDlgConversionChannelProperties model and passes
 * what the user does back to it. The constructor first has the model initialise itself, then makes
 * the Convert box, a grid of four labelled edits and their handlers. Each edit change goes to the
 * model's OnEditChanged, and Recolour then redraws all four edits from the model's IsFieldPlain
 * answers. A Convert click sends the box's state to the model, and the box then shows the state
 * the model keeps, which may differ from what the click produced.
 */
#include "postprocessing/wx/DlgConversionChannelPropertiesFace.h"

#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "postprocessing/DlgConversionChannelProperties.h"
#include "postprocessing/wx/MultiItemFields.h"
#include "ui/wx/ControlFace.h"

namespace {

using Dlg = CDlgConversionChannelProperties;


}  // namespace

CDlgConversionChannelPropertiesFace::CDlgConversionChannelPropertiesFace(CDlgConversionChannelProperties& model,
                                                                         wxWindow* parent)
    : CDialogFace(model, parent), m_properties(&model) {
  wxDialog* d = Widget();
  // The values are known before the controls: the box's kind depends on them.
  model.OnInitDialog();
  // The box has a third, undetermined state only when the model asks for it; otherwise it is a
  // plain two-state box.
  m_convert = new wxCheckBox(d, Dlg::kConvert, "Convert and save.", wxDefaultPosition, wxDefaultSize,
                             model.IsThreeState() ? wxCHK_3STATE : wxCHK_2STATE);
  m_convert->Set3StateValue(ToWxCheck(model.GetConvertState()));
  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(m_convert, 0, wxBOTTOM, 8);
  // Two columns, label then edit; column 1 grows so the edits take the spare width.
  auto* grid = new wxFlexGridSizer(2, 6, 8);
  grid->AddGrowableCol(1);
  // One row per edit: the label's id (wxID_ANY unless the model names it), the caption, the edit's
  // id and whether it is read-only. The original name and the rate can't be typed into.
  const struct {
    int labelId;
    const char* label;
    uint32_t id;
    bool readOnly;
  } edits[] = {{wxID_ANY, "Original name:", Dlg::kOriginalName, true},
               {wxID_ANY, "New name:", Dlg::kNewName, false},
               {int(Dlg::kSegmentedLabel), "Segmented name:", Dlg::kSegmentedName, false},
               {int(Dlg::kRateLabel), "Sampling rate:", Dlg::kRate, true}};
  for (const auto& e : edits) {
    grid->Add(new wxStaticText(d, e.labelId, e.label), 0, wxALIGN_CENTER_VERTICAL);
    auto* edit = new wxTextCtrl(d, static_cast<int>(e.id), "", wxDefaultPosition, wxSize(220, -1),
                                e.readOnly ? wxTE_READONLY : 0);
    grid->Add(edit, 1, wxEXPAND);
    // The segmented name is not shown for records other than continuous ones; its label stays.
    if (e.id == Dlg::kSegmentedName && !model.IsSegmentedNameShown()) edit->Hide();
    // When Model() gives null the handler does nothing; otherwise the change is reported by id and
    // then every edit is recoloured, not just this one.
    edit->Bind(wxEVT_TEXT, [this, id = e.id](wxCommandEvent&) {
      if (!Model()) return;
      m_properties->OnEditChanged(id);
      Recolour();
    });
  }
  column->Add(grid, 1, wxEXPAND);
  m_convert->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
    if (!Model()) return;
    // The toolkit's three box states map one to one onto ECheckState.
    const wxCheckBoxState shown = m_convert->Get3StateValue();
    m_properties->OnConvertClicked(shown == wxCHK_CHECKED         ? ECheckState::eChecked
                                   : shown == wxCHK_UNDETERMINED ? ECheckState::eIndeterminate
                                                                 : ECheckState::eUnchecked);
    // The box is set back to the model's state, so it shows what the model accepted rather than
    // the raw toggle.
    m_convert->Set3StateValue(ToWxCheck(m_properties->GetConvertState()));
  });
  Finish(column);
  // The edits are coloured once before any change, from the values OnInitDialog set.
  Recolour();
}

// Looks up each of the four edits by its id in the dialog; an id with no window is skipped.
void CDlgConversionChannelPropertiesFace::Recolour() {
  for (uint32_t id : {Dlg::kOriginalName, Dlg::kNewName, Dlg::kSegmentedName, Dlg::kRate}) {
    wxWindow* edit = Widget()->FindWindow(static_cast<int>(id));
    if (!edit) continue;
    ShowAgreement(edit, m_properties->IsFieldPlain(id));
  }
}
