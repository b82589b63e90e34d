#include "merging/wx/DlgMergingFace.h"

#include <filesystem>

#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/textctrl.h>

#include "platform/FormatText.h"

namespace {

wxTextCtrl* LabelledEdit(wxWindow* parent, wxSizer* grid, const char* label, uint32_t id, int width) {
  grid->Add(new wxStaticText(parent, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
  auto* edit = new wxTextCtrl(parent, static_cast<int>(id), "", wxDefaultPosition, wxSize(width, -1));
  grid->Add(edit, 1, wxEXPAND);
  return edit;
}

}  // namespace

CDlgMergingFace::CDlgMergingFace(CDlgMerging& model, wxWindow* parent)
    : CDialogFace(model, parent), m_pModel(&model) {
  wxDialog* dialog = Widget();
  auto* controls = new wxBoxSizer(wxVERTICAL);

  auto* grid = new wxFlexGridSizer(2, wxSize(8, 6));
  grid->AddGrowableCol(1);
  LabelledEdit(dialog, grid, "Input folder:", CDlgMerging::kInputFolder, 360);
  LabelledEdit(dialog, grid, "Output folder:", CDlgMerging::kOutputFolder, 360);
  LabelledEdit(dialog, grid, "Output file:", CDlgMerging::kOutputFile, 360);
  LabelledEdit(dialog, grid, "File limit by: Size (MB)", CDlgMerging::kMaxSize, 80);
  LabelledEdit(dialog, grid, "File limit by: Time (minutes)", CDlgMerging::kMaxTime, 80);
  controls->Add(grid, 0, wxEXPAND | wxBOTTOM, 8);

  auto* mode = new wxBoxSizer(wxHORIZONTAL);
  parallel = new wxRadioButton(dialog, static_cast<int>(CDlgMerging::kParallel), "Parallel.", wxDefaultPosition,
                               wxDefaultSize, wxRB_GROUP);
  consecutive = new wxRadioButton(dialog, static_cast<int>(CDlgMerging::kConsecutive), "Consecutive.");
  for (wxRadioButton* radio : {parallel, consecutive})
    radio->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent& event) {
      if (m_pModel) m_pModel->OnCommand(static_cast<uint32_t>(event.GetId()));
    });
  mode->Add(parallel, 0, wxRIGHT, 12);
  mode->Add(consecutive, 0, wxRIGHT, 12);
  useFirstFileStart = new wxCheckBox(dialog, static_cast<int>(CDlgMerging::kUseFirstFileStart),
                                     "Use first file start time as merge file start time");
  useFirstFileStart->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& event) {
    if (m_pModel) m_pModel->m_bUseFirstFileStart = event.IsChecked();
  });
  mode->Add(useFirstFileStart, 0);
  controls->Add(mode, 0, wxBOTTOM, 8);

  controls->Add(new wxStaticText(dialog, wxID_ANY, "Files for merging"), 0, wxBOTTOM, 4);
  mergeList = new wxListCtrl(dialog, static_cast<int>(CDlgMerging::kMergeList), wxDefaultPosition, wxSize(640, 180),
                             wxLC_REPORT | wxLC_HRULES | wxLC_VRULES);
  const char* titles[] = {"Name", "Start time", "End time", "Creation time", "Shift", "Folder"};
  for (int c = 0; c < 6; ++c)
    mergeList->AppendColumn(titles[c], c == 1 || c == 2 || c == 4 ? wxLIST_FORMAT_RIGHT : wxLIST_FORMAT_LEFT,
                            c == 5 ? 120 : 80);
  auto* listRow = new wxBoxSizer(wxHORIZONTAL);
  listRow->Add(mergeList, 1, wxEXPAND | wxRIGHT, 8);
  auto* moves = new wxBoxSizer(wxVERTICAL);
  moveUp = new wxButton(dialog, static_cast<int>(CDlgMerging::kMoveUp), "Move Up");
  moveDown = new wxButton(dialog, static_cast<int>(CDlgMerging::kMoveDown), "Move Down");
  for (wxButton* button : {moveUp, moveDown}) {
    moves->Add(button, 0, wxEXPAND | wxBOTTOM, 6);
    button->Bind(wxEVT_BUTTON, [this](wxCommandEvent& event) {
      if (!m_pModel) return;
      std::vector<int> selected;
      for (long i = mergeList->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); i >= 0;
           i = mergeList->GetNextItem(i, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
        selected.push_back(static_cast<int>(i));
      const std::vector<int> moved = event.GetId() == static_cast<int>(CDlgMerging::kMoveUp)
                                         ? m_pModel->MoveUp(selected)
                                         : m_pModel->MoveDown(selected);
      for (int i : moved) mergeList->SetItemState(i, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    });
  }
  listRow->Add(moves, 0);
  controls->Add(listRow, 1, wxEXPAND | wxBOTTOM, 8);

  status = new wxStaticText(dialog, static_cast<int>(CDlgMerging::kStatus), "");
  controls->Add(status, 0, wxEXPAND | wxBOTTOM, 4);
  progress = new wxGauge(dialog, static_cast<int>(CDlgMerging::kProgress), 100);
  controls->Add(progress, 0, wxEXPAND | wxBOTTOM, 8);

  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->AddStretchSpacer();
  startStop = new wxButton(dialog, static_cast<int>(CDlgMerging::kStartStop), "Start");
  buttons->Add(startStop, 0);
  controls->Add(buttons, 0, wxEXPAND);

  model.SetView(this);
  if (model.m_nMergeType == 1)
    model.SetConsecutive();
  else
    model.SetParallel();
  Finish(controls);
  // Enter does nothing here: the dialog closes with Cancel only.
  if (wxWindow* ok = dialog->FindWindow(wxID_OK)) ok->Hide();
  cancel = dynamic_cast<wxButton*>(dialog->FindWindow(wxID_CANCEL));
  dialog->Layout();
  RunShown();
}

CDlgMergingFace::~CDlgMergingFace() {
  if (m_pModel && Model()) m_pModel->SetView(nullptr);
}

void CDlgMergingFace::RowsShown() {
  if (!mergeList || !m_pModel) return;
  const bool consecutiveMode = m_pModel->m_nMergeType == 1;
  parallel->SetValue(!consecutiveMode);
  consecutive->SetValue(consecutiveMode);
  useFirstFileStart->SetValue(m_pModel->m_bUseFirstFileStart);
  useFirstFileStart->Enable(consecutiveMode);
  wxListItem header;
  header.SetMask(wxLIST_MASK_TEXT);
  header.SetText(consecutiveMode ? "Gap" : "Shift");
  mergeList->SetColumn(4, header);
  mergeList->DeleteAllItems();
  for (const SDataFileInfo& row : m_pModel->GetRows()) {
    const std::filesystem::path path(row.m_sPath);
    const long item = mergeList->InsertItem(mergeList->GetItemCount(), path.filename().string());
    mergeList->SetItem(item, 1, FormatText("%f", row.m_dStartTime));
    mergeList->SetItem(item, 2, FormatText("%f", row.m_dEndTime));
    mergeList->SetItem(item, 3,
                       FormatText("%04u-%02u-%02u %02u:%02u:%02u", unsigned(row.m_nYear), unsigned(row.m_nMonth),
                                  unsigned(row.m_nDay), unsigned(row.m_nHour), unsigned(row.m_nMinute),
                                  unsigned(row.m_nSecond)));
    mergeList->SetItem(item, 4, FormatText("%f", row.m_dShift + 0.0));
    mergeList->SetItem(item, 5, path.parent_path().string() + "/");
  }
}

void CDlgMergingFace::RunShown() {
  if (!m_pModel || !startStop) return;
  CMergeRun& run = m_pModel->Run();
  startStop->SetLabel(run.IsRunning() ? "Stop" : "Start");
  status->SetLabel(run.GetStatusText());
  progress->SetValue(run.GetProgress());
  progress->Update();
  if (cancel) cancel->Enable(!run.IsRunning());
}
