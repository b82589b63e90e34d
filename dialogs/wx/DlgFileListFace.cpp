/*
 * Builds the wx face of the map/mpx file list model: an extended-selection list box filled once
 * with the model's row texts, whose selection is kept in step with the model both ways. Each list
 * box event copies every row's selected state into the model, and the model calls SelectionChanged
 * to copy its own selection back. m_bFilling stops either copy from echoing into the other.
 */
#include "dialogs/wx/DlgFileListFace.h"

#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

CDlgFileListFace::CDlgFileListFace(CDlgFileList& model, wxWindow* parent)
    : CDialogFace(model, parent), m_pModel(&model) {
  wxDialog* dialog = Widget();
  auto* box = new wxStaticBoxSizer(wxVERTICAL, dialog, "Map/Mpx Files:");
  m_list = new wxListBox(box->GetStaticBox(), CDlgFileList::IDC_FILE_LIST, wxDefaultPosition, wxSize(420, 200), 0,
                         nullptr, wxLB_EXTENDED | wxLB_HSCROLL);
  // The rows are added once; after this only their selection changes.
  for (int row = 0; row < model.GetRowCount(); ++row) m_list->Append(wxString::FromUTF8(model.GetRowText(row)));
  box->Add(m_list, 1, wxEXPAND | wxALL, 4);
  m_list->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) {
    if (m_bFilling || !Model()) return;
    // The widget holds the whole selection: the model takes it without echoes.
    m_bFilling = true;
    for (int row = 0; row < m_pModel->GetRowCount(); ++row)
      m_pModel->SetRowSelected(row, m_list->IsSelected(row));
    m_bFilling = false;
  });
  model.SetView(this);
  WhenWidgetGoes([this] {
    if (Model()) m_pModel->SetView(nullptr);
    m_list = nullptr;
  });
  SelectionChanged();
  Finish(box);
}

CDlgFileListFace::~CDlgFileListFace() {
  if (Model()) m_pModel->SetView(nullptr);
}

void CDlgFileListFace::SelectionChanged() {
  // This also returns while the list box handler is writing to the model, so the model's callbacks
  // during that copy change nothing.
  if (m_bFilling || !m_list || !Model()) return;
  m_bFilling = true;
  for (int row = 0; row < m_pModel->GetRowCount(); ++row) {
    // Only rows whose state differs are touched, so rows already in step raise no events.
    if (m_list->IsSelected(row) != m_pModel->IsRowSelected(row)) {
      m_pModel->IsRowSelected(row) ? m_list->SetSelection(row) : m_list->Deselect(row);
    }
  }
  m_bFilling = false;
}
