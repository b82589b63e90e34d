#include "ui/wx/DialogFace.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "ui/wx/ControlFace.h"

CDialogFace::CDialogFace(CDialog& model, wxWindow* parent)
    : m_model(&model),
      m_dialog(new wxDialog(parent, wxID_ANY, ToWx(model.GetWindowText()), wxDefaultPosition, wxDefaultSize,
                            wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)) {
  m_dialog->Bind(wxEVT_BUTTON, &CDialogFace::OnButton, this);
  m_dialog->Bind(wxEVT_DESTROY, &CDialogFace::OnDestroyed, this);
}

CDialogFace::~CDialogFace() {
  if (m_model) m_model->SetExchangeControls(nullptr);
  m_windowFace.reset();
  if (m_dialog) LeaveWidget();
}

namespace {
void StopEvents(wxWindow* window) {
  window->SetEvtHandlerEnabled(false);
  for (wxWindow* child : window->GetChildren()) StopEvents(child);
}
}  // namespace

void CDialogFace::LeaveWidget() {
  // Handlers of the derived face (bound to the dialog and its controls)
  // point to it: the widget, destroyed later at idle time, must not run them.
  StopEvents(m_dialog);
  if (!m_dialog->IsBeingDeleted()) m_dialog->Destroy();
  m_dialog = nullptr;
}

namespace {
// The width a window needs for its title bar to show the title whole: the
// title in the bold face window managers write it in, and room for the
// bar's icon and buttons.
int TitleBarWidth(wxTopLevelWindow& window) {
  wxFont bold = window.GetFont();
  bold.MakeBold();
  int width = 0;
  window.GetTextExtent(window.GetTitle(), &width, nullptr, nullptr, nullptr, &bold);
  return width + window.FromDIP(120);
}
}  // namespace

void CDialogFace::Finish(wxSizer* controls, long buttonFlags) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  // A dialog narrower than its title would have it cut by the window manager.
  top->SetMinSize(wxSize(TitleBarWidth(*m_dialog), -1));
  top->Add(controls, 1, wxEXPAND | wxALL, 10);
  if (wxSizer* buttons = buttonFlags ? m_dialog->CreateStdDialogButtonSizer(buttonFlags) : nullptr) {
    top->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
  }
  m_dialog->SetSizerAndFit(top);
  m_model->SetExchangeControls(this);
  m_model->UpdateData(false);
  // The window face shows the dialog as the model says and takes its close requests.
  m_windowFace = std::make_unique<CWindowFace>(*this, *m_model, m_dialog);
}

void CDialogFace::WhenWidgetGoes(std::function<void()> forget) { m_forgetters.push_back(std::move(forget)); }

void CDialogFace::CWindowFace::WindowDestroyed() {
  if (m_owner.m_model) m_owner.m_model->SetExchangeControls(nullptr);
  m_owner.m_model = nullptr;
  CWxWindowFace::WindowDestroyed();
}

bool CDialogFace::HasControl(uint32_t id) const {
  return m_dialog && dynamic_cast<wxTextCtrl*>(m_dialog->FindWindow(static_cast<int>(id))) != nullptr;
}

std::string CDialogFace::GetControlText(uint32_t id) const {
  auto* edit = dynamic_cast<wxTextCtrl*>(m_dialog->FindWindow(static_cast<int>(id)));
  return edit ? FromWx(edit->GetValue()) : std::string();
}

void CDialogFace::SetControlText(uint32_t id, const std::string& text) {
  if (auto* edit = dynamic_cast<wxTextCtrl*>(m_dialog->FindWindow(static_cast<int>(id)))) edit->ChangeValue(ToWx(text));
}

void CDialogFace::FocusAndSelect(uint32_t id) {
  if (auto* edit = dynamic_cast<wxTextCtrl*>(m_dialog->FindWindow(static_cast<int>(id)))) {
    edit->SetFocus();
    edit->SelectAll();
  }
}

namespace {
// A check box or radio button of the dialog by id, or null.
wxCheckBox* CheckBoxOf(wxDialog* dialog, uint32_t id) {
  return dialog ? dynamic_cast<wxCheckBox*>(dialog->FindWindow(static_cast<int>(id))) : nullptr;
}
wxRadioButton* RadioOf(wxDialog* dialog, uint32_t id) {
  return dialog ? dynamic_cast<wxRadioButton*>(dialog->FindWindow(static_cast<int>(id))) : nullptr;
}
}  // namespace

bool CDialogFace::HasCheckControl(uint32_t id) const {
  return CheckBoxOf(m_dialog, id) != nullptr || RadioOf(m_dialog, id) != nullptr;
}

bool CDialogFace::GetControlCheck(uint32_t id) const {
  if (wxCheckBox* box = CheckBoxOf(m_dialog, id)) return box->GetValue();
  if (wxRadioButton* radio = RadioOf(m_dialog, id)) return radio->GetValue();
  return false;
}

void CDialogFace::SetControlCheck(uint32_t id, bool checked) {
  if (wxCheckBox* box = CheckBoxOf(m_dialog, id)) box->SetValue(checked);
  if (wxRadioButton* radio = RadioOf(m_dialog, id)) {
    // Clearing a radio button is done by checking another of its group.
    if (checked) radio->SetValue(true);
  }
}

void CDialogFace::OnButton(wxCommandEvent& event) {
  if (!m_model || !m_model->IsWindow()) return event.Skip();
  switch (event.GetId()) {
    case wxID_OK:
      m_model->ExecuteCommand(IDOK);
      break;
    case wxID_CANCEL:
      m_model->ExecuteCommand(IDCANCEL);
      break;
    default:
      if (event.GetId() < 0 || !m_model->ExecuteCommand(static_cast<uint32_t>(event.GetId()))) event.Skip();
  }
}

void CDialogFace::OnDestroyed(wxWindowDestroyEvent& event) {
  event.Skip();
  if (event.GetEventObject() != m_dialog) return;
  for (const auto& forget : m_forgetters) forget();
  if (m_model) m_model->SetExchangeControls(nullptr);
  m_dialog = nullptr;
  m_model = nullptr;
}
