/*
 * Edits a conversion workspace through three list models, one each for continuous, segmented and
 * event channels. Rows are built from the workspace's channel records by type and keyed by channel
 * id in their item data. Check, mapping and properties edits write records back to the workspace
 * through StoreRecord and redraw their rows, and m_bListUpdate keeps the dialog's own row changes
 * from being handled as user clicks. Saving writes the workspace file and then puts its path first
 * in the recent list. The listener is told which part of the face to show again.
 */
#include "postprocessing/DlgConversionOptions.h"

#include "platform/FormatText.h"
#include "platform/ShellServices.h"
#include "postprocessing/ChannelRows.h"
#include "postprocessing/DlgConversionChannelProperties.h"
#include "postprocessing/WorkspaceChooser.h"
#include "ui/DialogRunner.h"

namespace {

// The same ini section the Post Processing dialog reads its recent workspaces from.
const char kRecentSection[] = "Post Processing Recent Workspaces";

struct SColumnSpec {
  const char* title;
  int width;
};

// Each column is appended after the existing ones, so the list order is the column order.
void AddColumns(CListCtrlModel& list, std::initializer_list<SColumnSpec> columns) {
  for (const SColumnSpec& c : columns) list.InsertColumn(list.GetColumnCount(), c.title, c.width);
}

bool AnySelected(const CListCtrlModel& list) {
  for (int r = 0; r < list.GetItemCount(); ++r)
    if (list.IsSelected(r)) return true;
  return false;
}

}  // namespace

CDlgConversionOptions::CDlgConversionOptions(CWindow& parent) : CDialog(parent, kTemplateId) { Init(); }

CDlgConversionOptions::CDlgConversionOptions(IEventLoop& loop) : CDialog(loop, kTemplateId) { Init(); }

// Runs from both constructors. Column kMappingColumn (index 4) of the event list is the "Mapping"
// column and becomes a drop-down.
void CDlgConversionOptions::Init() {
  SetWindowText("Workspace Configurations");
  AddColumns(m_ContinuousList,
             {{" ", 27}, {"Original name", 90}, {"New name", 100}, {"Segmented name", 120}, {"Sampling Rate", 80}});
  AddColumns(m_SegmentedList, {{" ", 27}, {"Original name", 90}, {"New name", 100}, {"Sampling Rate", 100}});
  AddColumns(m_EventList,
             {{" ", 27}, {"Original name", 90}, {"New name", 100}, {"Sampling Rate", 100}, {"Mapping", 100}});
  m_EventList.SetComboColumn(kMappingColumn, true);
  m_EventList.EnableHScroll(true);
  m_EventList.EnableVScroll(true);
}

void CDlgConversionOptions::Notify(EConversionOptionsChange change) {
  // Without a listener, changes are not reported.
  if (m_listener) m_listener(change);
}

// Callers that dereference the result pass only these three ids.
CListCtrlModel* CDlgConversionOptions::List(uint32_t id) {
  switch (id) {
    case kContinuousList:
      return &m_ContinuousList;
    case kSegmentedList:
      return &m_SegmentedList;
    case kEventList:
      return &m_EventList;
    default:
      return nullptr;
  }
}

// ---- the workspace ----

void CDlgConversionOptions::LoadRecentWorkspace(const std::string& iniPath) {
  m_sIniPath = iniPath;
  // A failed read with no error text is not reported, and loading goes on with the list as it
  // stands.
  if (!m_recent.Read(iniPath, kRecentSection) && !m_recent.GetReadError().empty()) {
    MessageBox(m_recent.GetReadError(), "Error", EPromptKind::eError);
    return;
  }
  const std::string first = m_recent.GetFirst();
  // With an empty recent list the workspace is left as it was.
  if (first.empty()) return;
  m_workspace.SetPath(first);
  // A file that does not load leaves an empty workspace with its path.
  if (m_workspace.Load()) m_workspace.ReportLoadNote(GetShell());
}

void CDlgConversionOptions::ScanRecordingFile(const std::string& mapPath) { m_workspace.ReadChannelHeaders(mapPath); }

void CDlgConversionOptions::OnInitDialog() {
  // The check boxes are shown before and after the lists and path are filled.
  UpdateData(false);
  FillChannelLists();
  ShowTemplatePath();
  UpdateData(false);
}

void CDlgConversionOptions::DoDataExchange(CDataExchange* pDX) {
  // The pass flags travel through ints for DDX_Check and reach the workspace only on save.
  int passContinuous = m_workspace.GetPassContinuousInfo(), passSegmented = m_workspace.GetPassSegmentedInfo();
  DDX_Check(pDX, kPassContinuous, passContinuous);
  DDX_Check(pDX, kPassSegmented, passSegmented);
  if (pDX->m_bSaveAndValidate) {
    m_workspace.SetPassContinuousInfo(passContinuous);
    m_workspace.SetPassSegmentedInfo(passSegmented);
  }
}

void CDlgConversionOptions::ShowTemplatePath() {
  m_sTemplatePath = m_workspace.GetPath();
  Notify(EConversionOptionsChange::eTemplatePath);
}

// Every record write from this dialog goes through here.
void CDlgConversionOptions::StoreRecord(SConversionChannelParams& record) { m_workspace.SetChannelParams(record, 1); }

// ---- the lists ----

void CDlgConversionOptions::FillChannelLists() {
  m_ContinuousList.DeleteAllItems();
  m_SegmentedList.DeleteAllItems();
  m_EventList.DeleteAllItems();
  // Channels missing from the workspace are added before its records are walked, so they get rows
  // too.
  m_workspace.AddMissingChannels();
  for (int i = 0; i < m_workspace.GetChannelParamsCount(); ++i) ShowChannelRow(m_workspace.GetChannelParams(i));
  Notify(EConversionOptionsChange::eLists);
}

void CDlgConversionOptions::ShowChannelRow(const SConversionChannelParams& record) {
  // Turned off so that box changes the face reports meanwhile are only stored, not applied to the
  // workspace. It is restored on every return.
  m_bListUpdate = false;
  const int type = record.GetChannelType();
  // Continuous takes precedence over event and event over segmented; a type none of them claims
  // gets no row.
  CListCtrlModel* list = IsContinuousType(type)  ? &m_ContinuousList
                         : IsEventType(type)     ? static_cast<CListCtrlModel*>(&m_EventList)
                         : IsSegmentedType(type) ? &m_SegmentedList
                                                 : nullptr;
  if (!list) {
    m_bListUpdate = true;
    return;
  }
  int row = -1;
  // The row whose item data matches the channel id is reused; otherwise one is appended.
  for (int r = 0; r < list->GetItemCount() && row < 0; ++r)
    if (list->GetItemData(r) == record.GetChannelId()) row = r;
  if (row < 0) row = list->InsertItem(list->GetItemCount(), "");
  list->SetItemText(row, 0, "");
  list->SetItemText(row, 1, record.GetChannelName());
  list->SetItemText(row, 2, record.GetOutputChannelName());
  // Continuous rows hold the segmented name in column 3 and the rate in column 4. The other lists
  // hold the rate in column 3, and event rows also hold the mapped channel name in the mapping
  // column.
  if (list == &m_ContinuousList) {
    list->SetItemText(row, 3, record.GetParams().sSegmentedChannelName);
    list->SetItemText(row, 4, RateKHzText(record.GetSamplingRate()));
  } else {
    list->SetItemText(row, 3, RateKHzText(record.GetSamplingRate()));
    if (list == &m_EventList) list->SetItemText(row, kMappingColumn, record.GetAnalogChannelName());
  }
  // The id is stored so that the next call, and the workspace lookups, find this row again.
  list->SetItemData(row, record.GetChannelId());
  list->StoreChecked(row, record.GetConvert() != 0);
  m_bListUpdate = true;
}

void CDlgConversionOptions::OnListFocus(uint32_t listId) {
  bool changed = false;
  for (uint32_t other : {kContinuousList, kSegmentedList, kEventList}) {
    if (other == listId) continue;
    CListCtrlModel& list = *List(other);
    // StoreSelected comes first in the expression so that it runs for every row even once changed
    // is true.
    for (int r = 0; r < list.GetItemCount(); ++r) changed = list.StoreSelected(r, false) || changed;
  }
  if (changed) Notify(EConversionOptionsChange::eLists);
}

void CDlgConversionOptions::OnSelectAll(uint32_t listId) {
  CListCtrlModel* list = List(listId);
  if (!list) return;
  m_bListUpdate = false;
  // Selection changes made here do not run row handlers while m_bListUpdate is off.
  for (int r = 0; r < list->GetItemCount(); ++r) list->StoreSelected(r, true);
  m_bListUpdate = true;
  Notify(EConversionOptionsChange::eLists);
}

void CDlgConversionOptions::SetRowSelected(uint32_t listId, int row, bool selected) {
  if (CListCtrlModel* list = List(listId)) list->StoreSelected(row, selected);
}

void CDlgConversionOptions::SetConvertOfRow(CListCtrlModel& list, int row, bool checked) {
  list.StoreChecked(row, checked);
  // A row whose channel id has no workspace record keeps only its box state.
  const int at = m_workspace.FindChannelParams(static_cast<uint32_t>(list.GetItemData(row)));
  if (at < 0) return;
  SConversionChannelParams record = m_workspace.GetChannelParams(at);
  record.SetConvert(checked ? 1 : 0);
  StoreRecord(record);
}

void CDlgConversionOptions::OnRowChecked(uint32_t listId, int row, bool checked, bool shiftOrCtrl) {
  CListCtrlModel* list = List(listId);
  if (!list || !list->IsValidItem(row)) return;
  list->StoreChecked(row, checked);
  // During the dialog's own updates, and during the loop below, the box is only stored.
  if (!m_bListUpdate) return;
  m_bListUpdate = false;
  // With a modifier held the click selects rows: the box changes its own row only.
  if (shiftOrCtrl || !AnySelected(*list) || !list->IsSelected(row)) {
    SetConvertOfRow(*list, row, checked);
  } else {
    for (int r = 0; r < list->GetItemCount(); ++r)
      if (list->IsSelected(r)) SetConvertOfRow(*list, r, checked);
  }
  m_bListUpdate = true;
  Notify(EConversionOptionsChange::eLists);
}

// ---- the mapping column ----

void CDlgConversionOptions::OnComboListSetItems(int column, CStringList& choices) const {
  choices.clear();
  if (column != kMappingColumn) return;
  // The blank first choice stands for no mapping. Continuous output names follow in workspace
  // order.
  choices.push_back("");
  for (int i = 0; i < m_workspace.GetChannelParamsCount(); ++i) {
    const SConversionChannelParams record = m_workspace.GetChannelParams(i);
    if (IsContinuousType(record.GetChannelType())) choices.push_back(record.GetOutputChannelName());
  }
}

void CDlgConversionOptions::OnComboListCellEdited(uint32_t listId, const SListEditInfo& info) {
  if (listId != kEventList || info.iSubItem != kMappingColumn) return;
  uint32_t analogId = 0;
  std::string mappingName;
  // Empty text, or a name no continuous output matches, leaves analogId at 0, and the selected
  // rows are then unmapped. The first matching record wins.
  for (int i = 0; i < m_workspace.GetChannelParamsCount() && analogId == 0 && !info.pszText.empty(); ++i) {
    const SConversionChannelParams record = m_workspace.GetChannelParams(i);
    if (IsContinuousType(record.GetChannelType()) && record.GetOutputChannelName() == info.pszText) {
      analogId = record.GetChannelId();
      mappingName = record.GetOutputChannelName();
    }
  }
  bool told = false;
  for (int r = 0; r < m_EventList.GetItemCount(); ++r) {
    if (!m_EventList.IsSelected(r)) continue;
    const int at = m_workspace.FindChannelParams(static_cast<uint32_t>(m_EventList.GetItemData(r)));
    if (at < 0) continue;
    SConversionChannelParams record = m_workspace.GetChannelParams(at);
    if (analogId == 0) {
      record.SetAnalogChannelName("");
      record.SetAnalogChannelId(0);
    } else if (m_workspace.CountDigitalChannelsMappedTo(analogId) < kMaxMappedDigitalChannels) {
      record.SetAnalogChannelName(mappingName);
      record.SetAnalogChannelId(analogId);
    } else if (!told) {
      told = true;
      MessageBox(
          "Maximum number of digital (detection) channels that can be mapped to one analog (spike) channel is 8.",
          "Error", EPromptKind::eError);
    }
    // Each selected row is stored and redrawn, including rows left unchanged.
    StoreRecord(record);
    ShowChannelRow(record);
  }
  Notify(EConversionOptionsChange::eLists);
}

intptr_t CDlgConversionOptions::OnMessage(uint32_t message, uintptr_t wParam, intptr_t lParam, const std::string&) {
  // lParam carries a pointer to the choice list or the edit info; a zero lParam is ignored. The
  // result is always 0.
  if (message == WM_COMBOLIST_SETITEMS && lParam)
    OnComboListSetItems(static_cast<int>(wParam), *reinterpret_cast<CStringList*>(lParam));
  else if (message == WM_COMBOLIST_CELL_EDITED && lParam)
    OnComboListCellEdited(static_cast<uint32_t>(wParam), *reinterpret_cast<const SListEditInfo*>(lParam));
  return 0;
}

// ---- properties ----

void CDlgConversionOptions::OnProperties() {
  CListCtrlModel* list = nullptr;
  // Only the first list with a selection, in the order continuous, event, segmented, is used;
  // selections in the other lists are ignored.
  for (uint32_t id : {kContinuousList, kEventList, kSegmentedList})
    if (!list && AnySelected(*List(id))) list = List(id);
  if (!list) return;
  CDlgConversionChannelProperties properties(*this);
  for (int r = 0; r < list->GetItemCount(); ++r) {
    if (!list->IsSelected(r)) continue;
    const int at = m_workspace.FindChannelParams(static_cast<uint32_t>(list->GetItemData(r)));
    // Rows with no workspace record are skipped; duplicate channel ids collapse into one record in
    // the properties dialog.
    if (at >= 0) properties.AddChannelParams(m_workspace.GetChannelParams(at));
  }
  // A cancelled properties dialog leaves the workspace and rows unchanged.
  if (DoModal(properties) != IDOK) return;
  for (int i = 0; i < properties.GetChannelParamsCount(); ++i) {
    SConversionChannelParams record = properties.GetChannelParams(i);
    ShowChannelRow(record);
    StoreRecord(record);
  }
  Notify(EConversionOptionsChange::eLists);
}

// ---- saving and opening ----

bool CDlgConversionOptions::SaveWorkspace(const std::string& iniPath) {
  m_sIniPath = iniPath;
  const std::string path = m_workspace.GetPath();
  // With no workspace file, nothing is written and the call counts as success.
  if (path.empty()) return true;
  m_workspace.AddMissingChannels();
  m_workspace.SetPath(path);
  // The recent list names only a file that was written.
  if (!m_workspace.Save()) {
    MessageBox(m_workspace.SaveFailureText(), "Error", EPromptKind::eError);
    return false;
  }
  // A save note is shown as a warning, but the save still counts as done.
  if (!m_workspace.GetSaveNote().empty()) MessageBox(m_workspace.GetSaveNote(), "Warning", EPromptKind::eWarning);
  // Kept so that the list in memory matches the ini again if the ini cannot be written. With an
  // empty iniPath the path is moved first in memory only.
  const CRecentFiles before = m_recent;
  m_recent.AddToFront(path);
  if (!iniPath.empty() && !m_recent.Write(iniPath, kRecentSection)) {
    m_recent = before;
    MessageBox(FormatText("The list of recent workspaces could not be written to %s.", iniPath.c_str()), "Error",
               EPromptKind::eError);
    return false;
  }
  return true;
}

bool CDlgConversionOptions::OnSave() {
  UpdateData(true);
  // Without a path, saving becomes Save As, which asks for a file.
  if (m_workspace.GetPath().empty()) return OnSaveAs();
  return SaveWorkspace(m_sIniPath);
}

bool CDlgConversionOptions::OnSaveAs() {
  UpdateData(true);
  const std::optional<std::string> path = ChooseWorkspaceToSave(m_workspace.GetPath());
  // A cancelled file choice returns true, so OnOK still closes the dialog.
  if (!path) return true;
  const std::string before = m_workspace.GetPath();
  m_workspace.SetPath(*path);
  if (!SaveWorkspace(m_sIniPath)) {
    // The workspace keeps the file it had; the edits stay unsaved.
    m_workspace.SetPath(before);
    return false;
  }
  // The template line changes only after the new file was written.
  ShowTemplatePath();
  return true;
}

void CDlgConversionOptions::OnOpen() {
  UpdateData(true);
  const std::optional<std::string> path = ChooseWorkspaceToOpen();
  if (!path) return;
  const std::string before = m_workspace.GetPath();
  m_workspace.SetPath(*path);
  if (!m_workspace.Load()) {
    // After a failed load the workspace goes back to its previous path.
    m_workspace.SetPath(before);
    MessageBox(m_workspace.LoadFailureText(
                   "The file is not a Conversion options file.\nPlease select a conversion options file."),
               "Error", EPromptKind::eError);
    return;
  }
  m_workspace.ReportLoadNote(GetShell());
  // The recent list changes in memory here and reaches the ini at the next successful save.
  m_recent.AddToFront(*path);
  FillChannelLists();
  ShowTemplatePath();
  // The check boxes show the opened file's values, so the next save keeps them.
  UpdateData(false);
}

void CDlgConversionOptions::OnOK() {
  UpdateData(true);
  // A save that failed keeps the dialog open with its edits; a Save As the
  // user cancelled still closes it.
  const bool saved = m_workspace.GetPath().empty() ? OnSaveAs() : SaveWorkspace(m_sIniPath);
  if (saved) EndDialog(IDOK);
}

bool CDlgConversionOptions::OnCommand(uint32_t id) {
  switch (id) {
    case kSave:
      // The save result is not needed here; failures were already shown by message.
      OnSave();
      return true;
    case kSaveAs:
      OnSaveAs();
      return true;
    case kOpen:
      OnOpen();
      return true;
    case kProperties:
      OnProperties();
      return true;
    default:
      return CDialog::OnCommand(id);
  }
}
