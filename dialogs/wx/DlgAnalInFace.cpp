/*
 * Builds the read-only analog input dialog over a CDlgAnalIn. On the left are a board choice and a
 * channel list; on the right is a grid of labelled read-only fields, one group per channel kind.
 * The user's picks go to the model, and the model, linked through SetView, calls back
 * ContentChanged, which refills every control and shows only the details the model marks shown.
 * m_bFilling keeps that refill from being taken as new picks. The view link is dropped both when
 * the widget goes and in the destructor.
 */
#include "dialogs/wx/DlgAnalInFace.h"

#include <wx/choice.h>
#include <wx/listbox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

// Model texts are taken as UTF-8.
wxString Wx(const std::string& text) { return wxString::FromUTF8(text.c_str()); }

}  // namespace

CDlgAnalInFace::CDlgAnalInFace(CDlgAnalIn& model, wxWindow* parent) : CDialogFace(model, parent), m_pModel(&model) {
  wxDialog* dialog = Widget();
  auto label = [dialog](int id, const char* text) { return new wxStaticText(dialog, id, text); };
  auto value = [dialog](int id) {
    return new wxTextCtrl(dialog, id, wxEmptyString, wxDefaultPosition, wxSize(110, -1), wxTE_READONLY);
  };
  auto* top = new wxBoxSizer(wxHORIZONTAL);

  auto* left = new wxBoxSizer(wxVERTICAL);
  m_boards = new wxChoice(dialog, CDlgAnalIn::IDC_BOARD);
  for (const std::string& text : model.GetBoardTexts()) m_boards->Append(Wx(text));
  left->Add(m_boards, 0, wxEXPAND | wxBOTTOM, 6);
  m_channels = new wxListBox(dialog, CDlgAnalIn::IDC_CHANNEL_LIST, wxDefaultPosition, wxSize(180, 240));
  left->Add(m_channels, 1, wxEXPAND);
  top->Add(left, 0, wxEXPAND | wxRIGHT, 12);

  // Two columns, filled left to right: every row must add exactly two items, or each later label
  // sits beside the wrong field.
  auto* details = new wxFlexGridSizer(2, 6, 8);
  auto row = [details](wxWindow* a, wxWindow* b) {
    details->Add(a, 0, wxALIGN_CENTER_VERTICAL);
    details->Add(b, 0, wxEXPAND);
  };
  row(label(105, "Sampling rate (kHz):"), value(CDlgAnalIn::IDC_RATE));
  row(label(107, "Amplitude (V):"), value(CDlgAnalIn::IDC_AMPLITUDE));
  // Continuous channels.
  row(label(121, "Continuous channel"), label(122, "View (ms):"));
  // An empty text holds the left cell, so the view field lands in the right column.
  row(new wxStaticText(dialog, wxID_ANY, ""), value(CDlgAnalIn::IDC_VIEW));
  // Level channels.
  row(label(109, "Level channel"), new wxStaticText(dialog, wxID_ANY, ""));
  row(label(110, "PreTrigger (ms):"), value(CDlgAnalIn::IDC_PRE_TRIGGER));
  row(label(112, "PostTrigger (ms):"), value(CDlgAnalIn::IDC_POST_TRIGGER));
  row(label(114, "Level (V):"), value(CDlgAnalIn::IDC_LEVEL));
  auto* radios = new wxBoxSizer(wxHORIZONTAL);
  const char* directions[] = {"&Up", "&Down", "&3", "&4"};
  for (int d = 0; d < 4; ++d) {
    // The four buttons take consecutive ids from IDC_UP, which ContentChanged compares with the
    // model's checked direction; wxRB_GROUP on the first starts their group.
    auto* radio = new wxRadioButton(dialog, static_cast<int>(CDlgAnalIn::IDC_UP) + d, directions[d],
                                    wxDefaultPosition, wxDefaultSize, d == 0 ? wxRB_GROUP : 0);
    radio->Disable();  // read-only view
    radios->Add(radio, 0, wxRIGHT, 6);
  }
  details->Add(label(116, "Direction:"), 0, wxALIGN_CENTER_VERTICAL);
  details->Add(radios);
  // Externally triggered channels.
  row(label(124, "Triggered channel"), new wxStaticText(dialog, wxID_ANY, ""));
  row(label(125, "PreTrigger (ms):"), value(CDlgAnalIn::IDC_TRIG_PRE));
  row(label(127, "PostTrigger (ms):"), value(CDlgAnalIn::IDC_TRIG_POST));
  row(label(129, "Trigger:"), value(CDlgAnalIn::IDC_TRIGGER_NAME));
  // An empty cell keeps the members list in the right column.
  details->Add(new wxStaticText(dialog, wxID_ANY, ""));
  details->Add(new wxListBox(dialog, CDlgAnalIn::IDC_TRIGGER_MEMBERS, wxDefaultPosition, wxSize(160, 70)), 0,
               wxEXPAND);
  top->Add(details, 1, wxEXPAND);

  // Events are ignored while ContentChanged refills the controls, and once the model is gone.
  m_boards->Bind(wxEVT_CHOICE, [this](wxCommandEvent& event) {
    if (!m_bFilling && Model()) m_pModel->SelectBoard(event.GetSelection());
  });
  m_channels->Bind(wxEVT_LISTBOX, [this](wxCommandEvent& event) {
    if (!m_bFilling && Model()) m_pModel->SelectChannel(event.GetSelection());
  });
  model.SetView(this);
  // With the pointers cleared, a later ContentChanged returns at once instead of touching
  // destroyed controls.
  WhenWidgetGoes([this] {
    if (Model()) m_pModel->SetView(nullptr);
    m_boards = nullptr;
    m_channels = nullptr;
  });
  // Fills the controls from the model once, before Finish lays them out.
  ContentChanged();
  Finish(top);
}

CDlgAnalInFace::~CDlgAnalInFace() {
  if (Model()) m_pModel->SetView(nullptr);
}

void CDlgAnalInFace::ContentChanged() {
  if (!m_channels || !Model()) return;
  wxDialog* dialog = Widget();
  m_bFilling = true;
  m_boards->SetSelection(m_pModel->GetCurrentBoard());
  m_channels->Clear();
  for (const std::string& name : m_pModel->GetChannelNames()) m_channels->Append(Wx(name));
  // A current channel of -1 leaves the list with no selection.
  if (m_pModel->GetCurrentChannel() >= 0) m_channels->SetSelection(m_pModel->GetCurrentChannel());
  // Only the text of these two is set here; ChangeValue sends no text-change event.
  for (uint32_t id : {CDlgAnalIn::IDC_RATE, CDlgAnalIn::IDC_AMPLITUDE})
    if (auto* edit = dynamic_cast<wxTextCtrl*>(dialog->FindWindow(static_cast<int>(id))))
      edit->ChangeValue(Wx(m_pModel->GetText(id)));
  // Every id in the detail range is looked up and skipped when no control has it. A control is
  // shown or hidden as the model says; a text field also gets its text, and a radio button is
  // checked only when its id is the model's direction.
  for (uint32_t id = CDlgAnalIn::IDC_FIRST_DETAIL; id <= CDlgAnalIn::IDC_LAST_DETAIL; ++id) {
    wxWindow* control = dialog->FindWindow(static_cast<int>(id));
    if (!control) continue;
    control->Show(m_pModel->IsShown(id));
    if (auto* edit = dynamic_cast<wxTextCtrl*>(control)) edit->ChangeValue(Wx(m_pModel->GetText(id)));
    if (auto* radio = dynamic_cast<wxRadioButton*>(control)) radio->SetValue(m_pModel->GetCheckedDirection() == id);
  }
  if (auto* members = dynamic_cast<wxListBox*>(dialog->FindWindow(CDlgAnalIn::IDC_TRIGGER_MEMBERS))) {
    members->Clear();
    for (const std::string& line : m_pModel->GetTriggerMembers()) members->Append(Wx(line));
    // The first member is selected when there is any.
    if (!m_pModel->GetTriggerMembers().empty()) members->SetSelection(0);
  }
  m_bFilling = false;
  // Each kind shows other controls: the window takes the size they need.
  if (dialog->GetSizer()) dialog->Fit();
  // Layout places the children again after Fit has set the size.
  dialog->Layout();
}
