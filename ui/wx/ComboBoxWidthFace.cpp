/*
 * Joins a CComboBoxWidth model to a read-only wxComboBox. Refresh copies items and selection into
 * the widget. On drop-down, the model measures items through this face's ITextMeasure methods and
 * the control is then widened. A selection made by the user is written back to the model.
 */
#include "ui/wx/ComboBoxWidthFace.h"

#include <wx/settings.h>

CComboBoxWidthFace::CComboBoxWidthFace(CComboBoxWidth& model, wxWindow* parent)
    : CControlFace(model, new wxComboBox(parent, static_cast<int>(model.GetDlgCtrlID()), wxString(), wxDefaultPosition,
                                         wxDefaultSize, 0, nullptr, wxCB_READONLY)) {
  Widget()->Bind(wxEVT_COMBOBOX_DROPDOWN, &CComboBoxWidthFace::OnDropDown, this);
  Widget()->Bind(wxEVT_COMBOBOX, &CComboBoxWidthFace::OnSelect, this);
  Refresh();
}

void CComboBoxWidthFace::Refresh() {
  // Either side may be gone: the widget is held weakly, and the model is cleared when its window
  // is destroyed.
  if (!Widget() || !m_model) return;
  wxArrayString items;
  for (int i = 0; i < m_model->GetCount(); ++i) items.Add(ToWx(m_model->GetItem(i)));
  Widget()->Set(items);
  // No selection is set when the model's selection is negative.
  if (m_model->GetCurSel() >= 0) Widget()->SetSelection(m_model->GetCurSel());
}

int CComboBoxWidthFace::TextWidth(const std::string& text) const {
  // Without a widget there is nothing to measure with, so 0 is returned.
  return Widget() ? Widget()->GetTextExtent(ToWx(text)).x : 0;
}

int CComboBoxWidthFace::VerticalScrollBarWidth() const {
  return wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, Widget());
}

void CComboBoxWidthFace::OnDropDown(wxCommandEvent& event) {
  // Skipping first lets the toolkit still open its pop-up.
  event.Skip();
  if (!m_model) return;
  m_model->OnDropDown(*this);
  // The toolkit sizes its pop-up to the widest item; the control itself
  // keeps at least the model's width so the choice shows whole.
  Widget()->SetMinSize(wxSize(m_model->GetDroppedWidth(), -1));
}

void CComboBoxWidthFace::OnSelect(wxCommandEvent& event) {
  event.Skip();
  if (m_model) m_model->SetCurSel(event.GetSelection());
}
