/*
 * Builds the channel-selection dialog's widgets from its model: a row with the file combo, the
 * channel list face and the check box that applies one file's choice to all. Combo selections and
 * check box toggles are forwarded to the model through m_pModel. The face registers itself as the
 * model's view, so the model can call FilesShown and ChannelsShown when its data change. The
 * destructor unregisters it again.
 */
#include "merging/wx/DlgMergingSelectChannelsFace.h"

#include <wx/sizer.h>
#include <wx/stattext.h>

CDlgMergingSelectChannelsFace::CDlgMergingSelectChannelsFace(CDlgMergingSelectChannels& model, wxWindow* parent)
    : CDialogFace(model, parent), m_pModel(&model) {
  // Runs before any face is built from model.m_fileCombo and model.m_channelList.
  model.OnInitDialog();
  wxDialog* dialog = Widget();
  auto* controls = new wxBoxSizer(wxVERTICAL);

  auto* fileRow = new wxBoxSizer(wxHORIZONTAL);
  fileRow->Add(new wxStaticText(dialog, wxID_ANY, "File Name:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
  files = std::make_unique<CComboBoxWidthFace>(model.m_fileCombo, dialog);
  files->Widget()->SetMinSize(wxSize(320, -1));
  files->Widget()->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent& event) {
    // Skip leaves the event to the combo's other handlers; the model then gets the newly selected
    // index.
    event.Skip();
    if (m_pModel) m_pModel->OnFileSelChange(event.GetSelection());
  });
  fileRow->Add(files->Widget(), 1, wxEXPAND);
  controls->Add(fileRow, 0, wxEXPAND | wxBOTTOM, 10);

  channels = std::make_unique<CKVListCtrlFace>(model.m_channelList, dialog);
  channels->Widget()->SetMinSize(wxSize(320, 220));
  controls->Add(channels->Widget(), 1, wxEXPAND | wxBOTTOM, 10);

  useForAll = new wxCheckBox(dialog, static_cast<int>(CDlgMergingSelectChannels::kUseForAll),
                             "Use this configuration for all selected files.");
  useForAll->SetValue(model.m_bUseForAll);
  useForAll->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& event) {
    if (m_pModel) m_pModel->SetUseForAll(event.IsChecked());
  });
  controls->Add(useForAll, 0);

  // From here on the model's calls to its view reach this face; the list is then widened once for
  // its first rows.
  model.SetView(this);
  ChannelsShown();
  Finish(controls);
}

CDlgMergingSelectChannelsFace::~CDlgMergingSelectChannelsFace() {
  // Clears the model's view so it stops calling a destroyed face; skipped when Model() gives null.
  if (m_pModel && Model()) m_pModel->SetView(nullptr);
}

void CDlgMergingSelectChannelsFace::FilesShown() {
  if (files) files->Refresh();
}

void CDlgMergingSelectChannelsFace::ChannelsShown() {
  if (!channels) return;
  channels->Refresh();
  // The names whole: the name column grows to the longest.
  wxListCtrl* list = channels->Widget();
  if (list->GetColumnCount() < 2) return;
  // Autosizing can also shrink the column, so the earlier width is put back: a column 150 wide
  // whose longest name needs 90 stays 150.
  const int least = list->GetColumnWidth(1);
  list->SetColumnWidth(1, wxLIST_AUTOSIZE);
  if (list->GetColumnWidth(1) < least) list->SetColumnWidth(1, least);
}
