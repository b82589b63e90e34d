/*
 * Builds the import progress dialog and keeps it in step with the CDlgMatlabFile model. The
 * constructor lays out read-only source and target paths, a four-column channel list and a gauge,
 * then registers the face as the model's view and shows the current state once. After that the
 * model calls ImportChanged. That call appends only the rows not yet shown, moves the gauge and
 * relabels the Cancel button when the model's text differs. The destructor unregisters the view,
 * so the model does not call into a destroyed face.
 */
#include "dialogs/wx/DlgMatlabFileFace.h"

#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "ui/wx/ControlFace.h"

CDlgMatlabFileFace::CDlgMatlabFileFace(CDlgMatlabFile& model, wxWindow* parent)
    : CDialogFace(model, parent), m_pModel(&model) {
  wxDialog* dialog = Widget();
  auto* controls = new wxBoxSizer(wxVERTICAL);
  controls->Add(new wxStaticText(dialog, wxID_ANY, "Please wait - this may take several minutes."), 0, wxBOTTOM, 10);

  // Column 1 is growable, so the path fields stretch with the dialog while the labels keep their
  // width.
  auto* paths = new wxFlexGridSizer(2, 5, 5);
  paths->AddGrowableCol(1);
  auto addPath = [&](const char* label, uint32_t id) {
    paths->Add(new wxStaticText(dialog, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
    paths->Add(
        new wxTextCtrl(dialog, static_cast<int>(id), wxEmptyString, wxDefaultPosition, wxSize(360, -1), wxTE_READONLY),
        1, wxEXPAND);
  };
  addPath(" File Name :", CDlgMatlabFile::kSourceEdit);
  addPath("Save To:", CDlgMatlabFile::kTargetEdit);
  controls->Add(paths, 0, wxEXPAND | wxBOTTOM, 10);

  m_list = new wxListCtrl(dialog, static_cast<int>(CDlgMatlabFile::kChannelList), wxDefaultPosition, wxSize(420, 160),
                          wxLC_REPORT | wxLC_HRULES | wxLC_VRULES | wxLC_SINGLE_SEL);
  // 100 in the original; the header needs a little more in this font.
  m_list->AppendColumn("Channel Name", wxLIST_FORMAT_LEFT, 112);
  for (const char* title : {"Samplingrate", "Start time", "End time"})
    m_list->AppendColumn(title, wxLIST_FORMAT_CENTRE, 100);
  controls->Add(m_list, 1, wxEXPAND | wxBOTTOM, 10);

  m_progress = new wxGauge(dialog, static_cast<int>(CDlgMatlabFile::kProgressBar), CDlgMatlabFile::kProgressRange);
  controls->Add(m_progress, 0, wxEXPAND);

  Finish(controls, wxCANCEL);
  // SetView comes after Finish, when the widgets exist, and ImportChanged then shows whatever rows
  // and progress the model already has.
  model.SetView(this);
  ImportChanged();
}

CDlgMatlabFileFace::~CDlgMatlabFileFace() {
  // The view is unregistered only when both the model pointer and Model() are set.
  if (m_pModel && Model()) m_pModel->SetView(nullptr);
}

wxButton* CDlgMatlabFileFace::CancelButton() const {
  // The button is looked up by wxID_CANCEL among the dialog's children. The result is null when
  // there is no widget or when the window found is not a button.
  return Widget() ? dynamic_cast<wxButton*>(Widget()->FindWindow(wxID_CANCEL)) : nullptr;
}

void CDlgMatlabFileFace::ImportChanged() {
  if (!Widget() || !Model()) return;
  const auto& rows = m_pModel->GetRows();
  // More items than rows means the model started over, so the list is cleared and refilled. With 5
  // shown and 2 rows, everything is cleared and the loop adds rows 0 and 1. With 3 shown and 5
  // rows, only rows 3 and 4 are added, and rows already shown are never rewritten.
  if (static_cast<size_t>(m_list->GetItemCount()) > rows.size()) m_list->DeleteAllItems();
  for (size_t i = static_cast<size_t>(m_list->GetItemCount()); i < rows.size(); ++i) {
    const long item = m_list->InsertItem(static_cast<long>(i), ToWx(rows[i][0]));
    // Each row supplies at least four texts: index 0 fills the item, and 1 to 3 fill the rate,
    // start and end columns.
    for (int column = 1; column < 4; ++column) m_list->SetItem(item, column, ToWx(rows[i][size_t(column)]));
  }
  m_progress->SetValue(m_pModel->GetProgress());
  // The label is compared first, so an update that leaves the text unchanged does not set it
  // again.
  if (wxButton* cancel = CancelButton(); cancel && FromWx(cancel->GetLabel()) != m_pModel->GetCancelText())
    cancel->SetLabel(ToWx(m_pModel->GetCancelText()));
}
