/*
 * Builds the post-processing channel properties dialog over a CDlgPostProcessingChannelProperties
 * model. Numeric edits are laid out in titled groups from the model's field table, beside two
 * visible segmentation choices, a hidden third choice, a Keep Overlap box and two default buttons.
 * An edit change goes to the model and then Recolour redraws every edit's look. The choice
 * controls call the model's click handlers and then ShowChoices, which sets all three controls
 * from the model's state. Any button click refreshes choices and colours after its own handling.
 */
#include "postprocessing/wx/DlgPostProcessingChannelPropertiesFace.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "postprocessing/DlgPostProcessingChannelProperties.h"
#include "postprocessing/wx/MultiItemFields.h"
#include "ui/wx/ControlFace.h"

namespace {

using Dlg = CDlgPostProcessingChannelProperties;


}  // namespace

CDlgPostProcessingChannelPropertiesFace::CDlgPostProcessingChannelPropertiesFace(
    CDlgPostProcessingChannelProperties& model, wxWindow* parent)
    : CDialogFace(model, parent), m_properties(&model) {
  wxDialog* d = Widget();
  // The model is initialised before any control is built or read from it.
  model.OnInitDialog();
  auto* all = new wxBoxSizer(wxVERTICAL);
  // The edits of a group box, label and edit per row.
  auto group = [&](const char* title, std::initializer_list<uint32_t> ids) {
    auto* box = new wxStaticBoxSizer(wxVERTICAL, d, title);
    auto* grid = new wxFlexGridSizer(2, 4, 8);
    grid->AddGrowableCol(1);
    for (uint32_t id : ids) {
      for (const Dlg::SField& f : Dlg::Fields()) {
        if (f.id != id) continue;
        grid->Add(new wxStaticText(d, wxID_ANY, f.label), 0, wxALIGN_CENTER_VERTICAL);
        auto* edit = new wxTextCtrl(d, static_cast<int>(id), "", wxDefaultPosition, wxSize(90, -1), wxTE_CENTRE);
        // When Model() gives null the handler does nothing; after the model takes the change every
        // edit is recoloured.
        edit->Bind(wxEVT_TEXT, [this, id](wxCommandEvent&) {
          if (!Model()) return;
          m_properties->OnEditChanged(id);
          Recolour();
        });
        grid->Add(edit, 0, wxEXPAND);
      }
    }
    box->Add(grid, 1, wxEXPAND | wxALL, 4);
    return box;
  };
  auto* detection = group("Detection Parameters", {Dlg::kRmsFactor, Dlg::kDeadTime, Dlg::kTestTime});
  // One group: the toolkit shows exactly one of its buttons checked. Rows
  // that disagree check the hidden third, so that neither mode shows.
  m_online = new wxRadioButton(d, Dlg::kOnline, "Segment According to Online Detections", wxDefaultPosition,
                               wxDefaultSize, wxRB_GROUP);
  m_rms = new wxRadioButton(d, Dlg::kRms, "Segment According to RMS");
  // Hidden and in the same group as the two above; checking it is the only way to clear both of
  // them.
  m_neither = new wxRadioButton(d, wxID_ANY, "");
  m_neither->Hide();
  // Three-state so that disagreeing rows can show as undetermined.
  m_keepOverlap = new wxCheckBox(d, Dlg::kKeepOverlap, "Keep Overlapping Spikes.", wxDefaultPosition, wxDefaultSize,
                                 wxCHK_3STATE);
  auto* top = new wxBoxSizer(wxHORIZONTAL);
  top->Add(group("Segment Start (mSec):", {Dlg::kT1, Dlg::kT2, Dlg::kT3, Dlg::kL}), 1, wxEXPAND | wxRIGHT, 8);
  top->Add(group("Segment Duration:", {Dlg::kSegmentLength, Dlg::kPreTime, Dlg::kPostTime}), 1, wxEXPAND);
  all->Add(top, 0, wxEXPAND | wxBOTTOM, 8);
  auto* choices = new wxBoxSizer(wxVERTICAL);
  choices->Add(m_online, 0, wxBOTTOM, 4);
  choices->Add(m_rms, 0, wxBOTTOM, 4);
  choices->Add(m_keepOverlap, 0);
  auto* middle = new wxBoxSizer(wxHORIZONTAL);
  middle->Add(detection, 1, wxEXPAND | wxRIGHT, 8);
  middle->Add(choices, 0, wxALIGN_CENTER_VERTICAL);
  all->Add(middle, 0, wxEXPAND | wxBOTTOM, 8);
  all->Add(group("Online To Offline Matching Parameters:", {Dlg::kShiftTime}), 0, wxEXPAND | wxBOTTOM, 8);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->Add(new wxButton(d, Dlg::kSetAsDefault, "Set As Default"), 0, wxRIGHT, 6);
  buttons->Add(new wxButton(d, Dlg::kLoadDefaults, "Load Default Values"), 0);
  all->Add(buttons, 0);

  m_online->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) {
    // The comma joins two calls, both made only when Model() is non-null.
    if (Model()) m_properties->OnOnlineClicked(), ShowChoices();
  });
  m_rms->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) {
    if (Model()) m_properties->OnRmsClicked(), ShowChoices();
  });
  m_keepOverlap->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
    if (!Model()) return;
    // Only checked or unchecked is sent: a box that shows undetermined after the click is sent as
    // unchecked. ShowChoices then shows the state the model keeps.
    m_properties->OnKeepOverlapClicked(m_keepOverlap->Get3StateValue() == wxCHK_CHECKED ? ECheckState::eChecked
                                                                                       : ECheckState::eUnchecked);
    ShowChoices();
  });
  // Set As Default and Load Default Values change the choices and colours.
  d->Bind(wxEVT_BUTTON, [this](wxCommandEvent& event) {
    event.Skip();
    CallAfter([this] {
      if (Model()) ShowChoices(), Recolour();
    });
  });
  Finish(all);
  // Choices and colours are shown once from the state OnInitDialog set.
  ShowChoices();
  Recolour();
}

// Online checked and RMS not checks m_online, the reverse checks m_rms; both or neither checks the
// hidden m_neither, which leaves both visible buttons clear.
void CDlgPostProcessingChannelPropertiesFace::ShowChoices() {
  const bool online = m_properties->IsOnlineChecked(), rms = m_properties->IsRmsChecked();
  (online && !rms ? m_online : rms && !online ? m_rms : m_neither)->SetValue(true);
  m_keepOverlap->Set3StateValue(ToWxCheck(m_properties->GetKeepOverlapState()));
}

// Every field in Fields() is looked up by id in the dialog; an id with no window is skipped.
void CDlgPostProcessingChannelPropertiesFace::Recolour() {
  for (const Dlg::SField& f : Dlg::Fields()) {
    wxWindow* edit = Widget()->FindWindow(static_cast<int>(f.id));
    if (!edit) continue;
    ShowAgreement(edit, m_properties->IsFieldPlain(f.id));
  }
}
