/*
 * Builds the wx face of the post-processing dialog model and keeps it in step with that model. The
 * constructor lays out the controls and binds the list, check box, choice and close events to
 * handlers that pass the user's edits to the model. It also installs three callbacks on the model:
 * a change listener that sends each change kind to one of the fill or show methods, a runner that
 * shows the channel-properties dialog modally, and a maker for the segmentation-results face.
 * m_filling is set while the face fills controls itself, so the events that filling raises are not
 * sent back to the model. The destructor clears the callbacks, since every one of them captures
 * this face.
 */
#include "postprocessing/wx/DlgPostProcessingFace.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/gauge.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "display/wx/DlgSpikesShowFace.h"
#include "platform/Paths.h"
#include "postprocessing/ChannelRows.h"
#include "postprocessing/DlgPostProcessing.h"
#include "postprocessing/DlgPostProcessingChannelProperties.h"
#include "postprocessing/wx/DlgPostProcessingChannelPropertiesFace.h"
#include "ui/wx/ControlFace.h"

using namespace postdlg;

namespace {

// A checks list gets a check box column; without header the list is built with wxLC_NO_HEADER. The
// id is cast because wx takes int ids.
wxListCtrl* MakeList(wxWindow* parent, uint32_t id, bool checks, bool header, wxSize size) {
  auto* list = new wxListCtrl(parent, static_cast<int>(id), wxDefaultPosition, size,
                              wxLC_REPORT | wxLC_HRULES | wxLC_VRULES | wxBORDER_SUNKEN | (header ? 0 : wxLC_NO_HEADER));
  if (checks) list->EnableCheckBoxes(true);
  return list;
}

// Small buttons are 40 pixels wide with the default height (-1); other buttons take the default
// size.
wxButton* MakeButton(wxWindow* parent, uint32_t id, const char* label, bool small = false) {
  return new wxButton(parent, static_cast<int>(id), label, wxDefaultPosition, small ? wxSize(40, -1) : wxDefaultSize);
}

// A read-only folder edit with its "..." button.
wxSizer* FolderRow(wxWindow* parent, wxTextCtrl*& edit, uint32_t editId, uint32_t buttonId) {
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  // The edit is handed back through the reference so the caller keeps it as its member; in the row
  // it takes all spare width (proportion 1).
  edit = new wxTextCtrl(parent, static_cast<int>(editId), "", wxDefaultPosition, wxSize(260, -1), wxTE_READONLY);
  row->Add(edit, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
  row->Add(MakeButton(parent, buttonId, "...", true), 0, wxALIGN_CENTER_VERTICAL);
  return row;
}

// Reads the live key state, so it has to be called while the event is handled and not in the
// deferred call, when the keys may already be up.
bool ShiftOrCtrl() { return wxGetKeyState(WXK_SHIFT) || wxGetKeyState(WXK_CONTROL); }

}  // namespace

CDlgPostProcessingFace::CDlgPostProcessingFace(CDlgPostProcessing& model, wxWindow* parent)
    : CDialogFace(model, parent), m_post(&model) {
  wxDialog* d = Widget();
  auto* columns = new wxBoxSizer(wxHORIZONTAL);

  // Source, workspace and target.
  auto* left = new wxBoxSizer(wxVERTICAL);
  // The left column stacks Source (stretching), Workspace and Target; the right column holds the
  // channel and statistics boxes.
  auto* source = new wxStaticBoxSizer(wxVERTICAL, d, "Source");
  source->Add(FolderRow(d, m_sourceFolder, kSourceFolder, kBrowseSource), 0, wxEXPAND | wxALL, 4);
  m_listFiles = new wxChoice(d, kListFiles);
  source->Add(m_listFiles, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 4);
  m_mapFiles = MakeList(d, kMapFiles, true, true, wxSize(-1, 120));
  // Column 0 is the narrow blank-titled check column; FillLists writes the file name into column
  // 1.
  m_mapFiles->AppendColumn("  ", wxLIST_FORMAT_LEFT, 27);
  m_mapFiles->AppendColumn("File Name", wxLIST_FORMAT_LEFT, 240);
  source->Add(m_mapFiles, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 4);
  left->Add(source, 1, wxEXPAND | wxBOTTOM, 6);

  auto* workspace = new wxStaticBoxSizer(wxVERTICAL, d, "Workspace");
  auto* recentRow = new wxBoxSizer(wxHORIZONTAL);
  m_recent = new wxChoice(d, kRecentWorkspaces, wxDefaultPosition, wxSize(260, -1));
  recentRow->Add(m_recent, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
  recentRow->Add(MakeButton(d, kOpenWorkspace, "...", true), 0, wxALIGN_CENTER_VERTICAL);
  workspace->Add(recentRow, 0, wxEXPAND | wxALL, 4);
  auto* templateRow = new wxBoxSizer(wxHORIZONTAL);
  templateRow->Add(MakeButton(d, kEditTemplate, "Edit Template"), 0, wxRIGHT, 6);
  templateRow->Add(MakeButton(d, kLoadMappingDefaults, "Load Mapping Defaults"), 0);
  workspace->Add(templateRow, 0, wxLEFT | wxRIGHT | wxBOTTOM, 4);
  left->Add(workspace, 0, wxEXPAND | wxBOTTOM, 6);

  auto* target = new wxStaticBoxSizer(wxVERTICAL, d, "Target");
  target->Add(FolderRow(d, m_targetFolder, kTargetFolder, kBrowseTarget), 0, wxEXPAND | wxALL, 4);
  // Labels and ids share one order, so m_saveAs[0] is map, [1] plx and [2] smr; FillData and
  // ShowPortControls rely on these indexes.
  const char* saveLabels[] = {"Save as map format.", "Save as plx format.", "Save as smr format."};
  const uint32_t saveIds[] = {kSaveAsMap, kSaveAsPlx, kSaveAsSmr};
  for (int i = 0; i < 3; ++i) {
    m_saveAs[i] = new wxCheckBox(d, static_cast<int>(saveIds[i]), saveLabels[i]);
    target->Add(m_saveAs[i], 0, wxLEFT | wxRIGHT | wxBOTTOM, 4);
  }
  auto* portRow = new wxBoxSizer(wxHORIZONTAL);
  // The labels get ids so that ShowPortControls can find them with FindWindow and enable them
  // together with the port choice.
  portRow->Add(new wxStaticText(d, kSavePortText, "Save port "), 0, wxALIGN_CENTER_VERTICAL);
  m_strobedPort = new wxChoice(d, kStrobedPort, wxDefaultPosition, wxSize(120, -1));
  portRow->Add(m_strobedPort, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 4);
  portRow->Add(new wxStaticText(d, kStrobedPortText, "as strobed port."), 0, wxALIGN_CENTER_VERTICAL);
  target->Add(portRow, 0, wxLEFT | wxRIGHT | wxBOTTOM, 4);
  left->Add(target, 0, wxEXPAND);
  columns->Add(left, 0, wxEXPAND | wxRIGHT, 10);

  // Channel rows and statistics.
  auto* right = new wxBoxSizer(wxVERTICAL);
  auto* channels = new wxStaticBoxSizer(wxVERTICAL, d, "Segmentation");
  m_channels = MakeList(d, kChannels, true, true, wxSize(440, 200));
  // Column 0 holds the check box; FillLists fills columns 1 to 4 in this order.
  const std::pair<const char*, int> channelColumns[] = {
      {"  ", 27}, {"Name", 80}, {"Segmented Name", 120}, {"Type", 90}, {"Sampling Rate", 110}};
  for (const auto& [title, width] : channelColumns) m_channels->AppendColumn(title, wxLIST_FORMAT_LEFT, width);
  channels->Add(m_channels, 1, wxEXPAND | wxALL, 4);
  auto* propertiesRow = new wxBoxSizer(wxHORIZONTAL);
  propertiesRow->Add(MakeButton(d, kProperties, "Properties"), 0, wxRIGHT, 10);
  m_showSegmentation = new wxCheckBox(d, kShowSegmentation, "Show Segmentation Results");
  propertiesRow->Add(m_showSegmentation, 0, wxALIGN_CENTER_VERTICAL);
  channels->Add(propertiesRow, 0, wxLEFT | wxRIGHT | wxBOTTOM, 4);
  right->Add(channels, 1, wxEXPAND | wxBOTTOM, 6);

  auto* statistics = new wxStaticBoxSizer(wxVERTICAL, d, "Statistics");
  m_statisticsChannel = new wxChoice(d, kStatisticsChannel);
  statistics->Add(m_statisticsChannel, 0, wxEXPAND | wxALL, 4);
  // No check boxes and no header; FillStatistics puts the first and second text of each row into
  // the two columns.
  m_statistics = MakeList(d, kStatistics, false, false, wxSize(-1, 110));
  m_statistics->AppendColumn("", wxLIST_FORMAT_LEFT, 180);
  m_statistics->AppendColumn("", wxLIST_FORMAT_LEFT, 150);
  statistics->Add(m_statistics, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 4);
  right->Add(statistics, 1, wxEXPAND);
  columns->Add(right, 1, wxEXPAND);

  // The run.
  auto* all = new wxBoxSizer(wxVERTICAL);
  all->Add(columns, 1, wxEXPAND | wxBOTTOM, 8);
  // The progress controls keep their room while hidden: showing them needs no new layout.
  m_currentFile = new wxStaticText(d, kCurrentFile, "");
  all->Add(m_currentFile, 0, wxEXPAND | wxBOTTOM | wxRESERVE_SPACE_EVEN_IF_HIDDEN, 2);
  auto* runRow = new wxBoxSizer(wxHORIZONTAL);
  m_progress = new wxGauge(d, kProgress, 100);
  runRow->Add(m_progress, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT | wxRESERVE_SPACE_EVEN_IF_HIDDEN, 6);
  m_percent = new wxStaticText(d, kPercent, "", wxDefaultPosition, wxSize(40, -1),
                               wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE);
  runRow->Add(m_percent, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT | wxRESERVE_SPACE_EVEN_IF_HIDDEN, 6);
  m_startStop = MakeButton(d, kStartStop, "Start");
  runRow->Add(m_startStop, 0, wxALIGN_CENTER_VERTICAL);
  all->Add(runRow, 0, wxEXPAND);

  // Both checkable lists share these handlers; OnListItem and OnListKey tell them apart by the
  // event object.
  for (wxListCtrl* list : {m_mapFiles, m_channels}) {
    list->Bind(wxEVT_LIST_ITEM_CHECKED, &CDlgPostProcessingFace::OnListItem, this);
    list->Bind(wxEVT_LIST_ITEM_UNCHECKED, &CDlgPostProcessingFace::OnListItem, this);
    list->Bind(wxEVT_LIST_ITEM_SELECTED, &CDlgPostProcessingFace::OnListItem, this);
    list->Bind(wxEVT_LIST_ITEM_DESELECTED, &CDlgPostProcessingFace::OnListItem, this);
    list->Bind(wxEVT_LIST_KEY_DOWN, &CDlgPostProcessingFace::OnListKey, this);
  }
  // Activation (a double click or Enter) of a channel row goes to the model.
  m_channels->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent&) {
    if (PostModel()) PostModel()->OnChannelDoubleClick();
  });
  // Check box and choice events from all children reach the dialog because command events
  // propagate upwards; the handlers switch on the id and skip the ones they do not own.
  d->Bind(wxEVT_CHECKBOX, &CDlgPostProcessingFace::OnCheckBox, this);
  d->Bind(wxEVT_CHOICE, &CDlgPostProcessingFace::OnChoice, this);

  // Each model change notice is dispatched through OnModelChanged, which ignores it once model or
  // widget is gone.
  model.SetChangeListener([this](EPostDialogChange change) { OnModelChanged(change); });
  // Channel properties: the segmentation properties dialog, modal.
  model.SetPropertiesRunner([this](std::vector<CPostProcessingChannel*>& rows, SPostProcessingParams& defaults,
                                   bool& defaultsChanged) {
    // The runner copies each given row into a local properties model and seeds it with the
    // defaults; the model and its face live only for this call.
    CDlgPostProcessingChannelProperties properties(m_post->Loop());
    for (CPostProcessingChannel* row : rows) properties.AddRow(*row);
    properties.m_defaults = defaults;
    CDlgPostProcessingChannelPropertiesFace face(properties, Widget());
    // The model is told it is shown before the modal loop starts.
    properties.ShowWindow(SW_SHOW);
    face.Widget()->ShowModal();
    // On any result but IDOK, defaults and defaultsChanged are left untouched and false is
    // returned.
    if (properties.GetResult() != IDOK) return false;
    defaults = properties.m_defaults;
    // Any nonzero count of changed defaults reports true.
    defaultsChanged = properties.m_nDefaultsChanged != 0;
    return true;
  });
  // The segmentation-results window shows itself over this dialog, leaving
  // the run's row with Start/Stop in sight.
  model.SpikesWindow().SetFaceMaker([this](CDlgSpikesShow& window) {
    // Each call replaces the held face, and the unique_ptr destroys the one made before.
    m_spikesFace = std::make_unique<CDlgSpikesShowFace>(window, Widget(), m_startStop);
  });
  Finish(all);
  // The dialog closes with Cancel only; Enter does nothing.
  if (wxWindow* ok = d->FindWindow(wxID_OK)) ok->Hide();
  // Cancel is disabled during a run, which the toolkit's close box would then
  // ignore: closing the window ends the run and the dialog.
  d->Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
    CDlgPostProcessing* post = PostModel();
    // Returning without Skip vetoes the default close, so the window stays open while the cancel
    // command ends the run.
    if (post && post->IsWindow() && post->IsRunning()) {
      post->ExecuteCommand(IDCANCEL);
      return;
    }
    // Not running: Skip lets the default handling close the dialog.
    event.Skip();
  });
  // The model is initialised only after the listener is set, so its first change notices fill the
  // controls; ShowProgress then runs the first enable pass, which m_shownRunning of -1 forces, and
  // Fit sizes the dialog to its content.
  model.OnInitDialog();
  ShowProgress();
  d->Layout();
  d->Fit();
}

CDlgPostProcessingFace::~CDlgPostProcessingFace() {
  // Both callbacks capture this, so they are cleared before the face goes away; without a model
  // there is nothing to clear.
  if (CDlgPostProcessing* model = PostModel()) {
    model->SetChangeListener({});
    model->SpikesWindow().SetFaceMaker({});
  }
}

// Every handler guards on this: once the base face no longer has a model it returns null, even
// though m_post itself is never cleared.
CDlgPostProcessing* CDlgPostProcessingFace::PostModel() const { return Model() ? m_post : nullptr; }

void CDlgPostProcessingFace::OnModelChanged(EPostDialogChange change) {
  if (!PostModel() || !Widget()) return;
  switch (change) {
    case EPostDialogChange::eLists:
      FillLists();
      break;
    case EPostDialogChange::eData:
      FillData();
      break;
    case EPostDialogChange::eProgress:
      ShowProgress();
      break;
    case EPostDialogChange::eStatistics:
      FillStatistics();
      break;
  }
}

// m_filling stays set while choices and lists are rebuilt, so OnChoice and OnListItem ignore the
// events raised by Append, SetSelection, CheckItem and SetItemState; it is cleared before
// FillStatistics.
void CDlgPostProcessingFace::FillLists() {
  CDlgPostProcessing& m = *m_post;
  m_filling = true;
  m_listFiles->Clear();
  for (const std::string& name : m.ListFiles()) m_listFiles->Append(ToWx(name));
  m_listFiles->SetSelection(m.GetSelectedListFile());

  m_recent->Clear();
  for (const std::string& path : m.RecentWorkspaces()) m_recent->Append(ToWx(path));
  m_recent->SetSelection(m.GetSelectedRecent());

  m_mapFiles->DeleteAllItems();
  for (const CDlgPostProcessing::SFileItem& item : m.FileItems()) {
    // Each row is appended at the end; its item data keeps the model's index into SourceMapPaths.
    const long at = m_mapFiles->InsertItem(m_mapFiles->GetItemCount(), "");
    m_mapFiles->SetItem(at, 1, ToWx(FileNameOfPath(m.SourceMapPaths()[item.index])));
    m_mapFiles->SetItemData(at, item.index);
    m_mapFiles->CheckItem(at, item.checked);
    // With wxLIST_STATE_SELECTED as the mask, only the selection bit is set or cleared.
    m_mapFiles->SetItemState(at, item.selected ? wxLIST_STATE_SELECTED : 0, wxLIST_STATE_SELECTED);
  }

  m_channels->DeleteAllItems();
  for (const CDlgPostProcessing::SChannelItem& item : m.ChannelItems()) {
    const CPostProcessingChannel* row = m.RowOf(item);
    // Items whose row cannot be found get no list row.
    if (!row) continue;
    const long at = m_channels->InsertItem(m_channels->GetItemCount(), "");
    m_channels->SetItem(at, 1, ToWx(OutputNameOf(m.Workspace(), *row)));
    m_channels->SetItem(at, 2, ToWx(row->GetSegmentedName()));
    m_channels->SetItem(at, 3, WriterCodeName(row->GetWriterCode()));
    m_channels->SetItem(at, 4, ToWx(RateKHzText(row->GetSamplingRate())));
    m_channels->CheckItem(at, item.checked);
    m_channels->SetItemState(at, item.selected ? wxLIST_STATE_SELECTED : 0, wxLIST_STATE_SELECTED);
  }

  m_strobedPort->Clear();
  for (const CDlgPostProcessing::SPortItem& port : m.PortItems()) m_strobedPort->Append(ToWx(port.name));
  m_strobedPort->SetSelection(m.GetSelectedPort());
  m_filling = false;
  FillStatistics();
}

void CDlgPostProcessingFace::FillData() {
  CDlgPostProcessing& m = *m_post;
  m_sourceFolder->ChangeValue(ToWx(m.Workspace().GetInputFolder()));
  m_targetFolder->ChangeValue(ToWx(m.Workspace().GetOutputFolder()));
  m_saveAs[0]->SetValue(m.Workspace().GetSaveAsMap() != 0);
  m_saveAs[1]->SetValue(m.Workspace().GetSaveAsPlx() != 0);
  m_saveAs[2]->SetValue(m.Workspace().GetSaveAsSmr() != 0);
  m_showSegmentation->SetValue(m.GetShowSegmentation() != 0);
  ShowProgress();
  ShowPortControls();
}

void CDlgPostProcessingFace::ShowProgress() {
  CDlgPostProcessing& m = *m_post;
  // The running state decides the percent text, the Start/Stop label and which controls stay
  // enabled.
  const bool running = m.IsRunning();
  // Each control is touched only when what it shows changed: redrawing
  // them costs the toolkit far more than the run's own work.
  const int percent = std::clamp(m.Run().GetPercent(), 0, 100);
  if (m_progress->GetValue() != percent) m_progress->SetValue(percent);
  // The percent shows during a run only.
  const wxString percentText = running ? wxString::Format("%d%%", percent) : wxString();
  if (m_percent->GetLabel() != percentText) m_percent->SetLabel(percentText);
  const wxString file = ToWx(m.Run().GetStatusText());
  if (m_currentFile->GetLabel() != file) m_currentFile->SetLabel(file);
  // The progress controls follow IsProgressShown, independently of whether a run is going on.
  const bool shown = m.IsProgressShown();
  for (wxWindow* control : {static_cast<wxWindow*>(m_progress), static_cast<wxWindow*>(m_percent),
                            static_cast<wxWindow*>(m_currentFile)})
    if (control->IsShown() != shown) control->Show(shown);
  // The enable pass runs only when the running state differs from the one last shown: -1 at first,
  // then 0 or 1.
  if (m_shownRunning == int(running)) return;
  m_shownRunning = int(running);
  m_startStop->SetLabel(running ? "Stop" : "Start");
  // During a run only the statistics, the show flag and Start/Stop stay usable.
  for (wxWindow* child : Widget()->GetChildren()) {
    if (child->IsTopLevel()) continue;  // the segmentation-results window stays usable
    // The ids kept enabled are the ones listed in the comment above, plus Cancel and the progress
    // controls.
    const int id = child->GetId();
    if (id == kStatisticsChannel || id == kStatistics || id == kShowSegmentation || id == kStartStop ||
        id == wxID_CANCEL || id == kProgress || id == kCurrentFile || id == kPercent)
      continue;
    child->Enable(!running);
  }
  // After the enable pass, the port controls are set again to follow the plx check box while no
  // run lasts.
  ShowPortControls();
}

void CDlgPostProcessingFace::ShowPortControls() {
  // During a run, the disabling done by ShowProgress is left in place.
  if (m_post->IsRunning()) return;
  const bool plx = m_saveAs[1]->GetValue();
  for (uint32_t id : {kSavePortText, kStrobedPort, kStrobedPortText})
    if (wxWindow* w = Widget()->FindWindow(static_cast<int>(id))) w->Enable(plx);
}

void CDlgPostProcessingFace::FillStatistics() {
  CDlgPostProcessing& m = *m_post;
  const std::vector<std::string> names = m.StatisticsChannels();
  // The choice is rebuilt only when the names differ in count or in any string, so an unchanged
  // list is not redrawn.
  bool sameNames = m_statisticsChannel->GetCount() == names.size();
  for (size_t i = 0; sameNames && i < names.size(); ++i)
    sameNames = FromWx(m_statisticsChannel->GetString(static_cast<unsigned>(i))) == names[i];
  if (!sameNames) {
    m_statisticsChannel->Clear();
    for (const std::string& name : names) m_statisticsChannel->Append(ToWx(name));
  }
  // The selection is made by name, not by index.
  m_statisticsChannel->SetStringSelection(ToWx(m.GetStatisticsChannel()));
  // Every cell is looked at: another channel's rows may be as many and
  // differ only in their names. Cells that already show their text are
  // left alone (a rewrite redraws the list).
  const auto rows = m.StatisticsRows();
  const long count = static_cast<long>(rows.size());
  while (m_statistics->GetItemCount() > count) m_statistics->DeleteItem(m_statistics->GetItemCount() - 1);
  while (m_statistics->GetItemCount() < count) m_statistics->InsertItem(m_statistics->GetItemCount(), "");
  for (long i = 0; i < count; ++i) {
    const std::string* texts[] = {&rows[static_cast<size_t>(i)].first, &rows[static_cast<size_t>(i)].second};
    for (int column = 0; column < 2; ++column) {
      const wxString text = ToWx(*texts[column]);
      if (m_statistics->GetItemText(i, column) != text) m_statistics->SetItem(i, column, text);
    }
  }
}

void CDlgPostProcessingFace::OnListItem(wxListEvent& event) {
  // Skip comes first, so the list's own handling goes on even when the model is not told.
  event.Skip();
  // Check, select and deselect events raised by FillLists are ignored.
  if (m_filling || !PostModel()) return;
  auto* list = static_cast<wxListCtrl*>(event.GetEventObject());
  const long index = event.GetIndex();
  // The row's state is read from the control now, as it stands after the event, and handed to the
  // deferred call.
  const bool checked = list->IsItemChecked(index);
  const bool selected = list->GetItemState(index, wxLIST_STATE_SELECTED) != 0;
  const bool modifiers = ShiftOrCtrl();
  // The model may fill the lists again: do it after this event.
  CallAfter([this, list, index, checked, selected, modifiers] {
    // The face may lose its model before the deferred call runs.
    if (!PostModel()) return;
    // Other lists never reach here: the handler is bound only to the file and channel lists.
    if (list == m_mapFiles) m_post->SetFileItem(static_cast<int>(index), checked, selected, modifiers);
    else m_post->SetChannelItem(static_cast<int>(index), checked, selected, modifiers);
  });
}

void CDlgPostProcessingFace::OnListKey(wxListEvent& event) {
  // Only Ctrl+A is handled, and it is not skipped, so the list does not act on it as well; any
  // other key is skipped.
  if (!PostModel() || event.GetKeyCode() != 'A' || !wxGetKeyState(WXK_CONTROL)) return event.Skip();
  if (event.GetEventObject() == m_mapFiles) m_post->SelectAllFiles();
  else m_post->SelectAllChannels();
}

void CDlgPostProcessingFace::OnCheckBox(wxCommandEvent& event) {
  // Each handled box writes 1 or 0; an unknown id is skipped and leaves the port controls as they
  // are.
  if (!PostModel()) return event.Skip();
  CConversionWorkspace& w = m_post->Workspace();
  const int on = event.IsChecked() ? 1 : 0;
  switch (event.GetId()) {
    case kSaveAsMap: w.SetSaveAsMap(on); break;
    case kSaveAsPlx: w.SetSaveAsPlx(on); break;
    case kSaveAsSmr: w.SetSaveAsSmr(on); break;
    case kShowSegmentation: m_post->SetShowSegmentation(on); break;
    default: return event.Skip();
  }
  // A change of the plx box enables or disables the strobed-port controls to match.
  ShowPortControls();
}

void CDlgPostProcessingFace::OnChoice(wxCommandEvent& event) {
  // Selections made by FillLists are skipped rather than sent back to the model.
  if (m_filling || !PostModel()) return event.Skip();
  const int index = event.GetSelection();
  switch (event.GetId()) {
    case kListFiles: m_post->SelectListFile(index); break;
    case kStrobedPort: m_post->SelectStrobedPort(index); break;
    case kRecentWorkspaces: m_post->SelectRecentWorkspace(index); break;
    // The statistics channel is passed by its name; the other choices pass their index.
    case kStatisticsChannel: m_post->SelectStatisticsChannel(FromWx(event.GetString())); break;
    default: event.Skip();
  }
}
