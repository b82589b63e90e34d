#include "ui/wx/HScrollListBoxFace.h"

CHScrollListBoxFace::CHScrollListBoxFace(CHScrollListBox& model, wxWindow* parent)
    : CControlFace(model, new wxListBox(parent, static_cast<int>(model.GetDlgCtrlID()), wxDefaultPosition,
                                        wxDefaultSize, 0, nullptr, wxLB_SINGLE | wxLB_HSCROLL)) {
  model.SetMeasure(this);
  model.SetView(this);
  StringsChanged();
  model.RecomputeExtent();
}

CHScrollListBoxFace::~CHScrollListBoxFace() {
  if (m_model) ModelGone();
}

void CHScrollListBoxFace::ModelGone() {
  m_model->SetMeasure(nullptr);
  m_model->SetView(nullptr);
}

void CHScrollListBoxFace::StringsChanged() {
  if (!Widget() || !m_model) return;
  wxArrayString strings;
  for (int i = 0; i < m_model->GetCount(); ++i) strings.Add(ToWx(m_model->GetText(i)));
  Widget()->Set(strings);
}

void CHScrollListBoxFace::ExtentChanged(int) {
  // The toolkit's list scrolls over its widest row by itself; the model's
  // extent is the same width measured in the same font.
  if (Widget()) Widget()->Refresh();
}

int CHScrollListBoxFace::TextWidth(const std::string& text) const {
  if (!Widget()) return 0;
  return Widget()->GetTextExtent(ToWx(text)).x;
}

int CHScrollListBoxFace::TabbedTextWidth(const std::string& text) const {
  // Default tab stops every 8 average characters.
  std::string expanded;
  for (char c : text) {
    if (c == '\t') {
      expanded.append(8 - expanded.size() % 8, ' ');
    } else {
      expanded.push_back(c);
    }
  }
  return TextWidth(expanded);
}
