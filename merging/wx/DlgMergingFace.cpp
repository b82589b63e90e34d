/*
 * Builds the wxWidgets face of the merging dialog over a CDlgMerging model and keeps it in step
 * with that model. The constructor lays out the controls under the model's command ids, then
 * registers itself as the model's view. It runs the model's OnInitDialog before Finish, and shows
 * the source list, rows and run state at its end. The model redraws what it changed through
 * RowsShown, SourceShown, OptionsShown and RunShown. While a run is going, RunShown disables every
 * control that moves rows or changes the mode, and Cancel waits for the run's end.
 */
#include "merging/wx/DlgMergingFace.h"

#include <algorithm>

#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/textctrl.h>


namespace {

wxTextCtrl* Edit(wxWindow* parent, uint32_t id, int width, long style = 0) {
  // The width is fixed and the height is left to the platform (-1); wxWidgets takes ids as int.
  return new wxTextCtrl(parent, static_cast<int>(id), "", wxDefaultPosition, wxSize(width, -1), style);
}

wxStaticText* Label(wxWindow* parent, const char* text) { return new wxStaticText(parent, wxID_ANY, text); }

wxButton* Button(wxWindow* parent, uint32_t id, const char* label, bool narrow = false) {
  // Narrow buttons, the "..." browse buttons and the four move arrows, are 40 pixels wide.
  return new wxButton(parent, static_cast<int>(id), label, wxDefaultPosition, narrow ? wxSize(40, -1) : wxDefaultSize);
}

// A spin button stepping the number in its buddy edit within [low, high].
wxSpinButton* Spin(wxWindow* parent, uint32_t id, wxTextCtrl* buddy, int low, int high, int position) {
  auto* spin = new wxSpinButton(parent, static_cast<int>(id), wxDefaultPosition, wxDefaultSize, wxSP_VERTICAL);
  spin->SetRange(low, high);
  // The start value is clamped to the range, so a stored 2000 minutes starts the time spin at
  // 1440.
  spin->SetValue(std::clamp(position, low, high));
  // ChangeValue writes the buddy edit without raising a text event, so a spin click changes only
  // the edit's text.
  spin->Bind(wxEVT_SPIN, [buddy](wxSpinEvent& event) { buddy->ChangeValue(wxString::Format("%d", event.GetPosition())); });
  return spin;
}

}  // namespace

CDlgMergingFace::CDlgMergingFace(CDlgMerging& model, wxWindow* parent)
    : CDialogFace(model, parent), m_pModel(&model) {
  wxDialog* dialog = Widget();
  auto* controls = new wxBoxSizer(wxVERTICAL);

  // Input folder and the kind of files it offers.
  auto* input = new wxStaticBoxSizer(wxVERTICAL, dialog, "Input");
  auto* inputRow = new wxBoxSizer(wxHORIZONTAL);
  inputRow->Add(Label(dialog, "Input folder:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
  // A folder typed in is taken when the edit is left or Enter is pressed.
  wxTextCtrl* inputFolder = Edit(dialog, CDlgMerging::kInputFolder, 360, wxTE_PROCESS_ENTER);
  inputFolder->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) {
    if (m_pModel) m_pModel->TakeTypedInputFolder();
  });
  inputFolder->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
    // Skip lets the normal focus change go on; the typed folder is taken either way.
    event.Skip();
    if (m_pModel) m_pModel->TakeTypedInputFolder();
  });
  inputRow->Add(inputFolder, 1, wxEXPAND | wxRIGHT, 4);
  browseInput = Button(dialog, CDlgMerging::kBrowseInput, "...", true);
  inputRow->Add(browseInput, 0);
  input->Add(inputRow, 0, wxEXPAND | wxALL, 4);
  auto* types = new wxBoxSizer(wxHORIZONTAL);
  const char* typeLabels[] = {"List files only (lsm/lsx)", "Map files only (map/mpx)", "List and Map files"};
  for (int t = 0; t < 3; ++t) {
    // The radio ids follow kListFilesOnly one by one, so button t stands for input type t,
    // matching m_nInputFileType. The first button opens the group.
    inputTypes[t] = new wxRadioButton(dialog, static_cast<int>(CDlgMerging::kListFilesOnly) + t, typeLabels[t],
                                      wxDefaultPosition, wxDefaultSize, t == 0 ? wxRB_GROUP : 0);
    inputTypes[t]->SetValue(model.m_nInputFileType == t);
    inputTypes[t]->Bind(wxEVT_RADIOBUTTON, &CDlgMergingFace::OnRadio, this);
    types->Add(inputTypes[t], 0, wxRIGHT, 12);
  }
  input->Add(types, 0, wxALL, 4);
  controls->Add(input, 0, wxEXPAND | wxBOTTOM, 8);

  // "Files selection" -> "Files for merging", with the moves between them.
  auto* lists = new wxBoxSizer(wxHORIZONTAL);
  auto* sourceColumn = new wxBoxSizer(wxVERTICAL);
  sourceColumn->Add(Label(dialog, "Files selection"), 0, wxBOTTOM, 4);
  // Each list face draws a list kept in the model (m_sourceList, m_mergeList), not a copy of its
  // own.
  sourceList = std::make_unique<CKVListCtrlFace>(model.m_sourceList, dialog);
  sourceList->Widget()->SetMinSize(wxSize(220, 220));
  sourceColumn->Add(sourceList->Widget(), 1, wxEXPAND);
  lists->Add(sourceColumn, 0, wxEXPAND | wxRIGHT, 8);
  auto* moves = new wxBoxSizer(wxVERTICAL);
  moves->AddStretchSpacer();
  allToMerge = Button(dialog, CDlgMerging::kAllToMerge, ">>", true);
  toMerge = Button(dialog, CDlgMerging::kToMerge, ">", true);
  toSource = Button(dialog, CDlgMerging::kToSource, "<", true);
  allToSource = Button(dialog, CDlgMerging::kAllToSource, "<<", true);
  for (wxButton* button : {allToMerge, toMerge, toSource, allToSource}) moves->Add(button, 0, wxBOTTOM, 6);
  moves->AddStretchSpacer();
  lists->Add(moves, 0, wxEXPAND | wxRIGHT, 8);
  auto* mergeColumn = new wxBoxSizer(wxVERTICAL);
  mergeColumn->Add(Label(dialog, "Files for merging"), 0, wxBOTTOM, 4);
  mergeList = std::make_unique<CListCtrlEditableFace>(model.m_mergeList, dialog);
  mergeList->Widget()->SetMinSize(wxSize(640, 220));
  mergeColumn->Add(mergeList->Widget(), 1, wxEXPAND);
  lists->Add(mergeColumn, 1, wxEXPAND | wxRIGHT, 8);
  auto* rowButtons = new wxBoxSizer(wxVERTICAL);
  rowButtons->AddSpacer(20);
  moveUp = Button(dialog, CDlgMerging::kMoveUp, "Move Up");
  moveDown = Button(dialog, CDlgMerging::kMoveDown, "Move Down");
  selectChannels = Button(dialog, CDlgMerging::kSelectChannels, "Select Channels");
  for (wxButton* button : {moveUp, moveDown, selectChannels}) rowButtons->Add(button, 0, wxEXPAND | wxBOTTOM, 6);
  lists->Add(rowButtons, 0);
  controls->Add(lists, 1, wxEXPAND | wxBOTTOM, 8);
  // Key presses are caught on each list's rows window, where Ctrl+A is handled and other keys pass
  // on.
  RowsWindowOf(sourceList->Widget())->Bind(wxEVT_KEY_DOWN, &CDlgMergingFace::OnSourceKey, this);
  mergeList->RowsWindow()->Bind(wxEVT_KEY_DOWN, &CDlgMergingFace::OnMergeKey, this);
  mergeList->Widget()->Bind(wxEVT_LIST_COL_CLICK, &CDlgMergingFace::OnMergeHeaderClick, this);

  auto* mode = new wxBoxSizer(wxHORIZONTAL);
  // wxRB_GROUP opens a new group, so the mode radios do not clear the input-type radios.
  parallel = new wxRadioButton(dialog, static_cast<int>(CDlgMerging::kParallel), "Parallel.", wxDefaultPosition,
                               wxDefaultSize, wxRB_GROUP);
  consecutive = new wxRadioButton(dialog, static_cast<int>(CDlgMerging::kConsecutive), "Consecutive.");
  for (wxRadioButton* radio : {parallel, consecutive}) {
    radio->Bind(wxEVT_RADIOBUTTON, &CDlgMergingFace::OnRadio, this);
    mode->Add(radio, 0, wxRIGHT, 12);
  }
  useFirstFileStart = new wxCheckBox(dialog, static_cast<int>(CDlgMerging::kUseFirstFileStart),
                                     "Use first file start time as merge file start time");
  useFirstFileStart->Bind(wxEVT_CHECKBOX, &CDlgMergingFace::OnUseFirstFileStart, this);
  mode->Add(useFirstFileStart, 0);
  controls->Add(mode, 0, wxBOTTOM, 8);

  // Output folder, name and limits.
  auto* output = new wxStaticBoxSizer(wxVERTICAL, dialog, "Output");
  // There are three columns: a label, a growable edit and a browse button. The output-file row
  // fills its third cell with a spacer.
  auto* grid = new wxFlexGridSizer(3, wxSize(8, 6));
  grid->AddGrowableCol(1);
  grid->Add(Label(dialog, "Output folder:"), 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(Edit(dialog, CDlgMerging::kOutputFolder, 360), 1, wxEXPAND);
  browseOutput = Button(dialog, CDlgMerging::kBrowseOutput, "...", true);
  grid->Add(browseOutput, 0);
  grid->Add(Label(dialog, "Output file:"), 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(Edit(dialog, CDlgMerging::kOutputFile, 360), 1, wxEXPAND);
  grid->AddSpacer(0);
  output->Add(grid, 0, wxEXPAND | wxALL, 4);
  auto* limits = new wxBoxSizer(wxHORIZONTAL);
  limits->Add(Label(dialog, "File limit by: Size (MB)"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
  wxTextCtrl* size = Edit(dialog, CDlgMerging::kMaxSize, 70);
  limits->Add(size, 0);
  // The size spin runs from 1 to 1024 MB and the time spin from 0 to 1440 minutes; only time may
  // be 0.
  sizeSpin = Spin(dialog, 1059, size, 1, 1024, model.m_nMaxSize);
  limits->Add(sizeSpin, 0, wxEXPAND | wxRIGHT, 16);
  limits->Add(Label(dialog, "Time (minutes)"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
  wxTextCtrl* time = Edit(dialog, CDlgMerging::kMaxTime, 70);
  limits->Add(time, 0);
  timeSpin = Spin(dialog, 1060, time, 0, 1440, model.m_nMaxTime);
  limits->Add(timeSpin, 0, wxEXPAND);
  output->Add(limits, 0, wxALL, 4);
  controls->Add(output, 0, wxEXPAND | wxBOTTOM, 8);

  // A long output path keeps its start and its file name, on one line.
  status = new wxStaticText(dialog, static_cast<int>(CDlgMerging::kStatus), "", wxDefaultPosition, wxDefaultSize,
                            wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_MIDDLE);
  controls->Add(status, 0, wxEXPAND | wxBOTTOM, 4);
  progress = new wxGauge(dialog, static_cast<int>(CDlgMerging::kProgress), 100);
  controls->Add(progress, 0, wxEXPAND | wxBOTTOM, 8);

  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->AddStretchSpacer();
  startStop = new wxButton(dialog, static_cast<int>(CDlgMerging::kStartStop), "Start");
  buttons->Add(startStop, 0);
  controls->Add(buttons, 0, wxEXPAND);

  // The view is set before OnInitDialog, so any redraw the model asks for while it initialises
  // already reaches this face.
  model.SetView(this);
  model.OnInitDialog();
  Finish(controls);
  // Enter does nothing here: the dialog closes with Cancel only.
  if (wxWindow* ok = dialog->FindWindow(wxID_OK)) ok->Hide();
  // The dialog may have no Cancel button; every later use checks for null.
  cancel = dynamic_cast<wxButton*>(dialog->FindWindow(wxID_CANCEL));
  // Cancel waits for the run's end.
  if (cancel) cancel->Bind(wxEVT_UPDATE_UI, &CDlgMergingFace::OnCancelUpdate, this);
  // The layout is done before the Shown calls, which then bring the source list, rows and run
  // controls to the model's state.
  dialog->Layout();
  SourceShown();
  RowsShown();
  RunShown();
}

CDlgMergingFace::~CDlgMergingFace() {
  // The model drops its pointer to this face only while Model() still returns one, so a model
  // already gone is not touched.
  if (m_pModel && Model()) m_pModel->SetView(nullptr);
}

void CDlgMergingFace::OnRadio(wxCommandEvent& event) {
  // Both the input-type and mode radios send their own id to the model's OnCommand, which tells
  // them apart.
  if (m_pModel) m_pModel->OnCommand(static_cast<uint32_t>(event.GetId()));
}

void CDlgMergingFace::OnUseFirstFileStart(wxCommandEvent& event) {
  // Only the model's flag changes here; the check box already shows the new state.
  if (m_pModel) m_pModel->m_bUseFirstFileStart = event.IsChecked();
}

void CDlgMergingFace::OnCancelUpdate(wxUpdateUIEvent& event) {
  // This check runs on every UI update, so Cancel stays disabled during a run even between
  // RunShown calls; with no model it is enabled.
  event.Enable(!m_pModel || !m_pModel->Run().IsRunning());
}

void CDlgMergingFace::OnMergeHeaderClick(wxListEvent& event) {
  // Skip lets the list control handle the click as well.
  event.Skip();
  if (!m_pModel) return;
  // An edit ends first, so that the typed value lands in its own row.
  m_pModel->m_mergeList.CommitEdit();
  m_pModel->SortMergeRows(event.GetColumn());
}

void CDlgMergingFace::OnSourceKey(wxKeyEvent& event) { OnListKey(event, CDlgMerging::kSourceList); }

void CDlgMergingFace::OnMergeKey(wxKeyEvent& event) { OnListKey(event, CDlgMerging::kMergeList); }

void CDlgMergingFace::OnListKey(wxKeyEvent& event, uint32_t listId) {
  // Both 'A' and 'a' count. A handled Ctrl+A is not skipped, so the control never sees it; other
  // keys are skipped on.
  if (m_pModel && event.ControlDown() && (event.GetKeyCode() == 'A' || event.GetKeyCode() == 'a')) {
    m_pModel->SelectAll(listId);
    return;
  }
  event.Skip();
}

void CDlgMergingFace::RowsShown() {
  if (!mergeList || !m_pModel) return;
  // m_nMergeType 1 means consecutive; any other value shows as parallel.
  const bool consecutiveMode = m_pModel->m_nMergeType == 1;
  parallel->SetValue(!consecutiveMode);
  consecutive->SetValue(consecutiveMode);
  useFirstFileStart->SetValue(m_pModel->m_bUseFirstFileStart);
  // The first-file-start option is enabled only for consecutive merges with no run going.
  useFirstFileStart->Enable(consecutiveMode && !m_pModel->Run().IsRunning());
  mergeList->Refresh();
  selectChannels->Enable(m_pModel->CanSelectChannels() && !m_pModel->Run().IsRunning());
}

void CDlgMergingFace::SourceShown() {
  if (!sourceList || !m_pModel) return;
  for (int t = 0; t < 3; ++t) inputTypes[t]->SetValue(m_pModel->m_nInputFileType == t);
  sourceList->Refresh();
  wxListCtrl* list = sourceList->Widget();
  // Refresh rebuilds the items, so the model's selection is copied back row by row over the
  // control's current item count.
  for (int r = 0; r < list->GetItemCount(); ++r)
    list->SetItemState(r, m_pModel->m_sourceList.IsSelected(r) ? wxLIST_STATE_SELECTED : 0, wxLIST_STATE_SELECTED);
}

void CDlgMergingFace::OptionsShown() {
  // The edits themselves are written by data exchange; the spins follow them.
  if (m_pModel && sizeSpin) sizeSpin->SetValue(std::clamp(m_pModel->m_nMaxSize, 1, 1024));
  if (m_pModel && timeSpin) timeSpin->SetValue(std::clamp(m_pModel->m_nMaxTime, 0, 1440));
}

void CDlgMergingFace::RunShown() {
  if (!m_pModel || !startStop) return;
  CMergeRun& run = m_pModel->Run();
  const bool running = run.IsRunning();
  startStop->SetLabel(running ? "Stop" : "Start");
  status->SetLabelText(run.GetStatusText());
  status->SetToolTip(run.GetStatusText());
  progress->SetValue(run.GetProgress());
  // Update repaints the gauge at once instead of waiting for the next idle paint.
  progress->Update();
  if (cancel) cancel->Enable(!running);
  // The run reads the rows: they stay as they are until it ends.
  for (wxWindow* control : {static_cast<wxWindow*>(allToMerge), static_cast<wxWindow*>(toMerge),
                            static_cast<wxWindow*>(toSource), static_cast<wxWindow*>(allToSource),
                            static_cast<wxWindow*>(moveUp), static_cast<wxWindow*>(moveDown),
                            static_cast<wxWindow*>(parallel), static_cast<wxWindow*>(consecutive)})
    control->Enable(!running);
  // Select Channels also needs the model's CanSelectChannels, checked again on each redraw.
  selectChannels->Enable(m_pModel->CanSelectChannels() && !running);
  useFirstFileStart->Enable(m_pModel->m_nMergeType == 1 && !running);
}
