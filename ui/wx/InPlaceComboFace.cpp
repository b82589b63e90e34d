#include "ui/wx/InPlaceComboFace.h"

#include "ui/wx/ComboListCtrlFace.h"
#include "ui/wx/ControlFace.h"

CInPlaceComboFace::CInPlaceComboFace(CInPlaceCombo& combo, CComboListCtrlFace& list, const wxRect& rect)
    : m_combo(&combo), m_list(list) {
  wxArrayString choices;
  for (const std::string& item : combo.m_lstItems) choices.Add(ToWx(item));
  m_widget = new wxComboBox(list.Widget(), wxID_ANY, wxString(), rect.GetPosition(), wxSize(rect.width, -1), choices,
                            wxCB_READONLY);
  m_widget->SetFont(list.Widget()->GetFont());
  m_widget->Bind(wxEVT_CHAR_HOOK, &CInPlaceComboFace::OnCharHook, this);
  m_widget->Bind(wxEVT_COMBOBOX, &CInPlaceComboFace::OnSelect, this);
  m_widget->Bind(wxEVT_COMBOBOX_DROPDOWN, &CInPlaceComboFace::OnDropDown, this);
  m_widget->Bind(wxEVT_COMBOBOX_CLOSEUP, &CInPlaceComboFace::OnCloseUp, this);
  m_widget->Bind(wxEVT_KILL_FOCUS, &CInPlaceComboFace::OnKillFocus, this);
  m_combo->SetFace(this);
  m_widget->SetFocus();
}

CInPlaceComboFace::~CInPlaceComboFace() {
  if (m_combo) m_combo->SetFace(nullptr);
  if (m_widget) m_widget->Destroy();
}

void CInPlaceComboFace::SelectionChanged(int index) {
  if (m_widget) m_widget->SetSelection(index < 0 ? wxNOT_FOUND : index);
}

void CInPlaceComboFace::DestroyFace() {
  m_combo = nullptr;
  m_list.ComboClosed();  // deletes this face
}

void CInPlaceComboFace::OnCharHook(wxKeyEvent& event) {
  if (!m_combo) return event.Skip();
  switch (event.GetKeyCode()) {
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
      m_combo->OnKeyDown(VK_RETURN);
      break;
    case WXK_ESCAPE:
      m_combo->OnKeyDown(VK_ESCAPE);
      break;
    default:
      event.Skip();
  }
}

void CInPlaceComboFace::OnSelect(wxCommandEvent& event) {
  if (m_combo) m_combo->OnSelect(event.GetSelection());
}

void CInPlaceComboFace::OnDropDown(wxCommandEvent& event) {
  event.Skip();
  m_bDropped = true;
}

void CInPlaceComboFace::OnCloseUp(wxCommandEvent& event) {
  event.Skip();
  m_bDropped = false;
  // The entry clicked or taken with Enter reaches the combo after this
  // event: the edit ends once the toolkit is done with the list.
  CallAfter([this] {
    if (!m_combo || !m_widget) return;
    m_combo->OnSelect(m_widget->GetSelection());
    m_combo->OnCloseUp();
  });
}

void CInPlaceComboFace::OnKillFocus(wxFocusEvent& event) {
  event.Skip();
  // A focus move inside the combo (to its own drop-down) is no end.
  if (event.GetWindow() && m_widget && m_widget->IsDescendant(event.GetWindow())) return;
  // The toolkit's list may take the focus before the combo says it opened.
  CallAfter(&CInPlaceComboFace::EndIfFocusGone);
}

void CInPlaceComboFace::EndIfFocusGone() {
  if (!m_combo || !m_widget || m_bDropped) return;
  wxWindow* focus = wxWindow::FindFocus();
  if (focus && (focus == m_widget.get() || m_widget->IsDescendant(focus))) return;
  m_combo->OnKillFocus();
}
