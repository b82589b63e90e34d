#include "postprocessing/DlgPostProcessing.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "platform/Clock.h"
#include "platform/FormatText.h"
#include "platform/Paths.h"
#include "platform/Profile.h"
#include "platform/ProgramFolder.h"
#include "platform/ShellServices.h"
#include "postprocessing/DlgConversionOptions.h"
#include "postprocessing/PlayedRecordings.h"
#include "postprocessing/WorkspaceChooser.h"
#include "recording/ListFile.h"
#include "ui/DialogRunner.h"

using namespace postdlg;

namespace {

const char kCaption[] = "Post Processing";
const char kRecentSection[] = "Post Processing Recent Workspaces";
const char kOutputSection[] = "Post Processing Output";
const char kShowSpikesKey[] = "ShowSpikes";

}  // namespace

CDlgPostProcessing::CDlgPostProcessing(IEventLoop& loop, const std::string& inputFolder)
    : CDialog(loop, kTemplateId), m_run(m_workspace, m_rows, GetShell()) {
  Init(inputFolder);
}

CDlgPostProcessing::~CDlgPostProcessing() = default;

void CDlgPostProcessing::Init(const std::string& inputFolder) {
  SetWindowText(kCaption);
  m_run.SetSpikesWindow(&m_spikesWindow);
  m_sInitialFolder = inputFolder;
  m_workspace.SetInputFolder(inputFolder);
}

void CDlgPostProcessing::Notify(EPostDialogChange change) {
  if (m_listener) m_listener(change);
}

bool CDlgPostProcessing::IsRunning() const {
  return m_run.GetState() != EPostProcessingState::eIdle || m_run.HasGraph();
}

bool CDlgPostProcessing::IsProgressShown() const { return m_run.GetState() != EPostProcessingState::eIdle; }

// ---- settings ----

void CDlgPostProcessing::LoadSettings(const std::string& iniPath) {
  if (iniPath.empty()) return;
  m_sIniPath = iniPath;
  if (!m_recent.Read(iniPath, kRecentSection) && !m_recent.GetReadError().empty()) {
    MessageBox(m_recent.GetReadError(), "Error", EPromptKind::eError);
    return;
  }
  for (const std::string& path : RecentWorkspaces()) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) m_recent.Remove(path);
  }
  m_sCurrentWorkspacePath.clear();
  if (m_recent.GetCount() > 0) {
    const std::string first = m_recent.GetFirst();
    m_workspace.SetPath(first);
    if (!m_workspace.Load()) {
      // A damaged workspace is neither run on defaults nor saved over.
      m_workspace.SetPath("");
      m_recent.Remove(first);
      MessageBox(m_workspace.GetLoadError(), "Error", EPromptKind::eError);
      return;
    }
    m_workspace.ReportLoadNote(GetShell());
    m_sCurrentWorkspacePath = first;
    // The folder the dialog was opened on wins over the workspace's.
    if (!m_sInitialFolder.empty()) m_workspace.SetInputFolder(m_sInitialFolder);
  }
  if (!m_sCurrentWorkspacePath.empty())
    m_nShowSegmentation =
        GetPrivateProfileInt(kOutputSection, kShowSpikesKey, m_nShowSegmentation, m_sCurrentWorkspacePath);
}

bool CDlgPostProcessing::SaveSettings(const std::string& iniPath) {
  if (iniPath.empty()) return true;
  m_sIniPath = iniPath;
  const std::string path = m_workspace.GetPath();
  m_sCurrentWorkspacePath = path;
  std::string failure;
  // Without a workspace file the Show-segmentation flag stays in memory only.
  if (!path.empty()) {
    m_workspace.SetPath(path);
    // The flag goes into the workspace's own write: the file is the new one whole or the earlier one.
    if (!m_workspace.Save({{kOutputSection, kShowSpikesKey, FormatText("%d", m_nShowSegmentation)}}))
      failure = m_workspace.SaveFailureText();
    else
      m_recent.AddToFront(path);  // only a file that was written goes first
    // Written, its folder not synced: said, and the settings count as saved.
    if (!m_workspace.GetSaveNote().empty()) MessageBox(m_workspace.GetSaveNote(), "Warning", EPromptKind::eWarning);
  }
  if (!m_recent.Write(iniPath, kRecentSection))
    failure += (failure.empty() ? "" : "\n") +
               FormatText("The list of recent workspaces could not be written to %s.", iniPath.c_str());
  if (failure.empty()) return true;
  MessageBox(failure, "Error", EPromptKind::eError);
  return false;
}

// ---- initialisation and data exchange ----

void CDlgPostProcessing::OnInitDialog() {
  FillRecentCombo();
  RefreshFromSourceFolder();
  ExchangeIn();
}

void CDlgPostProcessing::DoDataExchange(CDataExchange* pDX) {
  std::string input = m_workspace.GetInputFolder(), output = m_workspace.GetOutputFolder();
  DDX_Text(pDX, kTargetFolder, output);
  DDX_Text(pDX, kSourceFolder, input);
  if (pDX->m_bSaveAndValidate) {
    m_workspace.SetInputFolder(input);
    m_workspace.SetOutputFolder(output);
  }
}

void CDlgPostProcessing::ExchangeIn() {
  UpdateData(false);
  Notify(EPostDialogChange::eData);
}

void CDlgPostProcessing::ExchangeOut() { UpdateData(true); }

void CDlgPostProcessing::FillRecentCombo() {
  m_nSelectedRecent = m_recent.GetCount() > 0 ? 0 : -1;
  Notify(EPostDialogChange::eLists);
}

std::vector<std::string> CDlgPostProcessing::RecentWorkspaces() const {
  std::vector<std::string> paths;
  for (int i = 0; i < m_recent.GetCount(); ++i)
    if (!m_recent.GetAt(i).empty()) paths.push_back(m_recent.GetAt(i));
  return paths;
}

// ---- source side ----

void CDlgPostProcessing::RefreshFromSourceFolder() {
  m_aListFiles.clear();
  m_nSelectedList = -1;
  m_aSourceMapPaths.clear();
  m_fileItems.clear();
  m_channelItems.clear();
  m_portItems.clear();
  m_rows.Clear();
  if (!m_workspace.GetInputFolder().empty()) {
    m_aListFiles = SourceListFiles(m_workspace.GetInputFolder());
    m_workspace.RemoveAllChannelHeaders();
    // Without a list file the folder's own recordings are offered, as a
    // folder run from the command line takes them.
    if (!m_aListFiles.empty()) m_nSelectedList = 0;
    LoadListFile();
  }
  Notify(EPostDialogChange::eLists);
}

void CDlgPostProcessing::SelectListFile(int index) {
  m_nSelectedList = index >= 0 && index < static_cast<int>(m_aListFiles.size()) ? index : -1;
  LoadListFile();
  Notify(EPostDialogChange::eLists);
}

void CDlgPostProcessing::LoadListFile() {
  m_aSourceMapPaths.clear();
  m_rows.Clear();
  m_fileItems.clear();
  m_channelItems.clear();
  m_portItems.clear();
  const std::string listPath =
      m_nSelectedList < 0 ? std::string() : JoinPath(m_workspace.GetInputFolder(), m_aListFiles[m_nSelectedList]);
  m_run.SetSourceList(listPath);
  if (m_nSelectedList < 0 && !m_aListFiles.empty()) return;  // a list is to be chosen
  if (m_workspace.GetInputFolder().empty()) return;
  m_aSourceMapPaths = SourceMapFiles(m_workspace.GetInputFolder(), listPath);
  for (size_t i = 0; i < m_aSourceMapPaths.size(); ++i) m_fileItems.push_back({static_cast<int>(i), true, true});
  if (!m_fileItems.empty()) ScanSelectedFiles();
}

void CDlgPostProcessing::ScanSelectedFiles() {
  m_rows.Clear();
  m_workspace.RemoveAllChannelHeaders();
  // The rows of the recordings a run can play on one set of channels.
  std::vector<std::string> selected;
  for (const SFileItem& item : m_fileItems)
    if (item.selected) selected.push_back(m_aSourceMapPaths[item.index]);
  for (const std::string& path : CPlayedRecordings(selected).Playable()) m_rows.ReadMapChannels(path);
  bool mismatch = false;
  m_channelItems.clear();
  for (const CPostProcessingChannel* row : CompareTemplateNow(m_rows, mismatch))
    m_channelItems.push_back({row->GetChannelId(), row->GetSortFlag() != 0, false});
  // One warning however often the files are scanned before it is shown.
  if (mismatch && !m_bMismatchPending) m_bMismatchPending = PostMessage(kWmTemplateMismatch);
  FillPortCombo();
}

void CDlgPostProcessing::FillPortCombo() {
  m_portItems.clear();
  for (const CPostProcessingChannel& row : m_rows.Rows())
    if (row.IsPort()) m_portItems.push_back({row.GetName(), row.GetChannelId()});
}

int CDlgPostProcessing::GetSelectedPort() const {
  for (size_t i = 0; i < m_portItems.size(); ++i)
    if (m_portItems[i].channelId == m_workspace.GetStrobedPort()) return static_cast<int>(i);
  return -1;
}

const CPostProcessingChannel* CDlgPostProcessing::RowOf(const SChannelItem& item) const {
  return m_rows.FindRowByChannelId(item.channelId);
}

void CDlgPostProcessing::SetFileItem(int index, bool checked, bool selected, bool shiftOrCtrl) {
  if (index < 0 || index >= static_cast<int>(m_fileItems.size())) return;
  SFileItem& item = m_fileItems[index];
  const bool checkChanged = item.checked != checked;
  item.checked = checked;
  item.selected = selected;
  if (!m_bNotify || shiftOrCtrl || !checkChanged) return;
  if (item.selected)
    for (SFileItem& other : m_fileItems)
      if (other.selected) other.checked = checked;
  Notify(EPostDialogChange::eLists);
}

void CDlgPostProcessing::SetChannelItem(int index, bool checked, bool selected, bool shiftOrCtrl) {
  if (index < 0 || index >= static_cast<int>(m_channelItems.size())) return;
  SChannelItem& item = m_channelItems[index];
  const bool checkChanged = item.checked != checked;
  item.checked = checked;
  item.selected = selected;
  if (!m_bNotify || shiftOrCtrl || !checkChanged) return;
  m_bNotify = false;
  for (SChannelItem& other : m_channelItems) {
    if (&other != &item && !(item.selected && other.selected)) continue;
    other.checked = checked;
    if (CPostProcessingChannel* row = m_rows.FindRowByChannelId(other.channelId)) row->SetSortFlag(checked ? 1 : 0);
  }
  m_bNotify = true;
  Notify(EPostDialogChange::eLists);
}

void CDlgPostProcessing::SelectAllFiles() {
  for (SFileItem& item : m_fileItems) item.selected = true;
  Notify(EPostDialogChange::eLists);
}

void CDlgPostProcessing::SelectAllChannels() {
  for (SChannelItem& item : m_channelItems) item.selected = true;
  Notify(EPostDialogChange::eLists);
}

void CDlgPostProcessing::SelectStrobedPort(int index) {
  m_workspace.SetStrobedPort(index >= 0 && index < static_cast<int>(m_portItems.size()) ? m_portItems[index].channelId
                                                                                         : 0);
}

void CDlgPostProcessing::SetSourceFolder(const std::string& folder) {
  m_workspace.SetInputFolder(folder);
  ExchangeIn();
  RefreshFromSourceFolder();
}

void CDlgPostProcessing::SetTargetFolder(const std::string& folder) {
  m_workspace.SetOutputFolder(folder);
  ExchangeIn();
}

// ---- workspace ----

void CDlgPostProcessing::OpenWorkspace(const std::string& path) {
  const std::string before = m_workspace.GetPath();
  m_workspace.SetPath(path);
  if (m_workspace.Load()) {
    m_workspace.ReportLoadNote(GetShell());
    m_recent.AddToFront(path);
    FillRecentCombo();
    RefreshFromSourceFolder();
    ExchangeIn();
  } else {
    m_workspace.SetPath(before);
    MessageBox(m_workspace.LoadFailureText(
                   "The file is not a Conversion options file.\nPlease select a conversion options file."),
               "Error", EPromptKind::eError);
  }
}

void CDlgPostProcessing::SelectRecentWorkspace(int index) {
  const std::vector<std::string> recent = RecentWorkspaces();
  if (index < 0 || index >= static_cast<int>(recent.size())) return;
  const std::string path = recent[index];
  const std::string before = m_workspace.GetPath();
  m_workspace.SetPath(path);
  if (m_workspace.Load()) {
    m_workspace.ReportLoadNote(GetShell());
    m_recent.AddToFront(path);
    m_nSelectedRecent = 0;
  } else {
    m_workspace.SetPath(before);
    MessageBox(m_workspace.LoadFailureText("The specified file is invalid.\nPlease select a valid file."), "Error",
               EPromptKind::eError);
    m_recent.Remove(path);
    FillRecentCombo();
  }
  RefreshFromSourceFolder();
  ExchangeIn();
}

void CDlgPostProcessing::EditTemplate() {
  if (m_workspace.GetPath().empty()) {
    MessageBox("No workspace file exists,You need to save the current settings in a workspace.", "Warning",
               EPromptKind::eWarning);
    const std::optional<std::string> path = ChooseWorkspaceToSave(m_workspace.GetPath());
    if (!path) return;
    m_workspace.SetPath(*path);
    if (!m_workspace.Save()) {
      // A file that could not be written is neither the workspace nor a recent one.
      MessageBox(m_workspace.SaveFailureText(), "Error", EPromptKind::eError);
      m_workspace.SetPath("");
      return;
    }
    if (!m_workspace.GetSaveNote().empty()) MessageBox(m_workspace.GetSaveNote(), "Warning", EPromptKind::eWarning);
    m_recent.AddToFront(*path);
    FillRecentCombo();
  }
  // The configurations dialog works on the file: edits not in it would be lost.
  if (!SaveSettings(m_sIniPath)) return;
  CDlgConversionOptions options(*this);
  options.LoadRecentWorkspace(m_sIniPath);
  for (const std::string& path : m_aSourceMapPaths) options.ScanRecordingFile(path);
  options.OnInitDialog();

  const int listIndex = m_nSelectedList;
  std::vector<bool> fileChecks;
  for (const SFileItem& item : m_fileItems) fileChecks.push_back(item.checked);
  std::vector<uint32_t> checkedChannels;
  for (const SChannelItem& item : m_channelItems)
    if (item.checked) checkedChannels.push_back(item.channelId);
  if (DoModal(options) != IDOK) return;

  // The workspace file now holds the folder in use: it is taken as it stands.
  m_sInitialFolder.clear();
  LoadSettings(m_sIniPath);
  FillRecentCombo();
  RefreshFromSourceFolder();
  ExchangeIn();
  if (listIndex >= 0) SelectListFile(listIndex);
  for (size_t i = 0; i < fileChecks.size() && i < m_fileItems.size(); ++i) {
    m_fileItems[i].selected = false;
    m_fileItems[i].checked = fileChecks[i];
  }
  for (SChannelItem& item : m_channelItems) {
    item.checked = std::find(checkedChannels.begin(), checkedChannels.end(), item.channelId) != checkedChannels.end();
    if (CPostProcessingChannel* row = m_rows.FindRowByChannelId(item.channelId)) row->SetSortFlag(item.checked ? 1 : 0);
  }
  Notify(EPostDialogChange::eLists);
}

void CDlgPostProcessing::LoadMappingDefaults() {
  std::vector<SDefaultMappingEntry> entries;
  std::string error;
  if (!::LoadMappingDefaults(m_workspace, ProgramFilePath("VemoDefaults.ini"), entries, error)) {
    MessageBox(error, "Error", EPromptKind::eError);
    return;
  }
  m_rows.ApplyMappingDefaults(entries);
  SaveSettings(m_sIniPath);
  ScanSelectedFiles();
  Notify(EPostDialogChange::eLists);
}

intptr_t CDlgPostProcessing::OnMessage(uint32_t message, uintptr_t wParam, intptr_t lParam, const std::string& text) {
  if (message == kWmTemplateMismatch) {
    m_bMismatchPending = false;
    MessageBox(FormatText("The template specified does not match the selected files.\n(For detailed information "
                          "about the differences, please see %s).",
                          ConvertLogPath().c_str()),
               "Warning", EPromptKind::eWarning);
    const std::string input = m_workspace.GetInputFolder();
    m_workspace.Reset();
    m_workspace.SetInputFolder(input);
    m_nSelectedRecent = -1;
    ExchangeIn();
    RefreshFromSourceFolder();
    ExchangeIn();
    return 0;
  }
  if (message == kWmSpikesShowState) {
    const unsigned code = static_cast<unsigned>(wParam);
    const bool startStop = code == 2 || code == 5;
    if (startStop && m_bWindowStartPending) {
      // The window's Start, its edited templates taken: a run as the Start
      // button starts it, once the run its drop stopped has ended.
      m_bWindowStartPending = false;
      if (IsRunning())
        m_bStartWhenEnded = true;
      else
        StartStop();
      return 0;
    }
    // A template dropped while no run goes starts nothing: the window keeps
    // the moved template and offers its Start.
    const int result = m_run.OnSpikesShowState(code);
    if (code == 3) m_bWindowStartPending = true;
    UpdateRunControls();
    return result;
  }
  return 0;
}

// ---- channel properties ----

void CDlgPostProcessing::OnChannelDoubleClick() {
  if (std::count_if(m_channelItems.begin(), m_channelItems.end(), [](const SChannelItem& i) { return i.selected; }) <=
      1)
    ChannelProperties();
}

void CDlgPostProcessing::ChannelProperties() {
  std::vector<CPostProcessingChannel*> selected;
  for (const SChannelItem& item : m_channelItems)
    if (item.selected)
      if (CPostProcessingChannel* row = m_rows.FindRowByChannelId(item.channelId)) selected.push_back(row);
  if (selected.empty()) {
    MessageBox("Please select at least one channel.", kCaption, EPromptKind::eWarning);
    return;
  }
  if (!m_propertiesRunner) return;
  SPostProcessingParams defaults = m_workspace.GetDefaults();
  bool defaultsChanged = false;
  if (!m_propertiesRunner(selected, defaults, defaultsChanged)) return;
  if (defaultsChanged) m_workspace.SetDefaults(defaults);
  for (CPostProcessingChannel* row : selected) {
    const int at = m_workspace.FindChannelParams(row->GetChannelId());
    if (at < 0) continue;
    SConversionChannelParams record = m_workspace.GetChannelParams(at);
    const SPostProcessingParams v = row->GetParams();
    record.SetDeadTime(v.fDeadTime);
    record.SetPostTime(v.fPostTime);
    record.SetPreTime(v.fPreTime);
    record.SetRMSFactor(v.dRMSFactor);
    record.SetShiftTime(v.fShiftTime);
    record.SetTestTime(v.fTestTime);
    record.SetKeepOverlap(v.nKeepOverlap);
    record.SetT1Offset(v.fT1Offset);
    record.SetT2Offset(v.fT2Offset);
    record.SetT3Offset(v.fT3Offset);
    record.SetLOffset(v.fLOffset);
    record.SetSegmentLength(v.fSegmentLength);
    record.SetDetectionOption(v.nDetectionOption);
    m_workspace.SetChannelParams(record, 1);
  }
  SaveSettings(m_sIniPath);
  Notify(EPostDialogChange::eLists);
}

// ---- statistics ----

std::vector<std::string> CDlgPostProcessing::StatisticsChannels() const {
  std::vector<std::string> names;
  for (const SStatisticsRecord& record : m_shownStatistics.Records()) names.push_back(record.channelName);
  return names;
}

void CDlgPostProcessing::SelectStatisticsChannel(const std::string& name) {
  m_sStatisticsChannel = name;
  // The user's choice shows the latest statistics, whatever the timer's pace.
  if (m_run.GetStatisticsRevision() != m_uShownStatistics) TakeStatistics();
  Notify(EPostDialogChange::eStatistics);
}

void CDlgPostProcessing::TakeStatistics() {
  // The revision first: texts that come meanwhile are taken at the next look.
  m_uShownStatistics = m_run.GetStatisticsRevision();
  m_shownStatistics = m_run.GetStatistics();
}

std::vector<std::pair<std::string, std::string>> CDlgPostProcessing::StatisticsRows() const {
  std::vector<std::pair<std::string, std::string>> rows;
  const SStatisticsRecord* record = m_shownStatistics.Find(m_sStatisticsChannel);
  if (!record) return rows;
  rows.emplace_back("Channel Name", record->channelName);
  rows.emplace_back("Potential Spikes", FormatText("%u", record->potentialSpikes));
  for (size_t k = 0; k < record->unitNames.size() && k < record->unitCounts.size(); ++k)
    rows.emplace_back(record->unitNames[k], FormatText("%u", record->unitCounts[k]));
  return rows;
}

void CDlgPostProcessing::ClearStatistics() {
  m_sStatisticsChannel.clear();
  m_shownStatistics = {};
}

// ---- the run ----

void CDlgPostProcessing::StartStop() {
  if (!IsRunning()) {
    ExchangeOut();
    ClearStatistics();
    std::vector<std::string> checked;
    for (const SFileItem& item : m_fileItems)
      if (item.checked) checked.push_back(m_aSourceMapPaths[item.index]);
    m_run.SetCheckedFiles(checked);
    m_run.SetShowSegmentation(m_nShowSegmentation);
    // The worker's end is a tick of the run's timer at once (posted: it
    // comes from the worker's thread).
    m_run.SetWorkerEndCall([&loop = Loop(), window = GetHandle()] { loop.PostMessage(window, WM_TIMER, kRunTimer); });
  }
  const std::vector<std::string> rowSources = m_rows.Sources();
  // A run that starts gets its first tick at once: the chain is built and
  // the worker under way before the toolkit redraws the dialog for the run.
  if (m_run.OnStartStop()) OnTimer(kRunTimer);
  // The run read the rows again from the recordings it plays.
  if (m_rows.Sources() != rowSources) {
    m_channelItems.clear();
    for (const CPostProcessingChannel& row : m_rows.Rows())
      if (row.IsContinuous() && !row.GetSegmentedName().empty())
        m_channelItems.push_back({row.GetChannelId(), row.GetSortFlag() != 0, false});
    FillPortCombo();
    Notify(EPostDialogChange::eLists);
  }
  UpdateRunControls();
}

void CDlgPostProcessing::UpdateRunControls() {
  const bool running = IsRunning();
  // Until the worker makes the passes the timer comes often; while the
  // worker hands records to the segmentation-results window, as often as
  // that window repaints at most; while none come, less often; without the
  // window it only looks at the progress.
  const uint32_t period = !m_run.HasWorker()              ? kRunTimerPeriodMs
                          : !m_run.QueuesDisplayRecords() ? kQuietRunTimerPeriodMs
                          : m_run.HandedDisplayRecords()  ? kRecordsTimerPeriodMs
                                                          : kIdleQueueTimerPeriodMs;
  if (running && (!m_bTimerOn || period != m_uTimerPeriodMs)) {
    m_bTimerOn = SetTimer(kRunTimer, period);
    m_uTimerPeriodMs = period;
  }
  if (!running && m_bTimerOn) {
    KillTimer(kRunTimer);
    m_bTimerOn = false;
  }
  // The progress is shown again when it changed: at once when the run
  // starts, is asked to stop or ends, else at most every kProgressIntervalMs.
  const uint64_t now = GetClock().NowMs();
  const bool shown = IsProgressShown();
  const int percent = m_run.GetPercent();
  const std::string statusText = m_run.GetStatusText();
  const bool changed = percent != m_shownProgress.percent || statusText != m_shownProgress.statusText;
  if (running == m_shownProgress.running && shown == m_shownProgress.shown &&
      (!changed || now - m_shownProgress.atMs < kProgressIntervalMs))
    return;
  m_shownProgress = {running, shown, percent, statusText, now};
  Notify(EPostDialogChange::eProgress);
}

void CDlgPostProcessing::OnTimer(uint32_t id) {
  if (id != kRunTimer) return;
  const bool wasRunning = IsRunning();
  m_run.Poll();
  // The detection stages report statistics after every pass: they are shown
  // as often as the progress, and once more when the run ends.
  const uint64_t now = GetClock().NowMs();
  if (m_run.GetStatisticsRevision() != m_uShownStatistics &&
      (!IsRunning() || now - m_uStatisticsShownAtMs >= kProgressIntervalMs)) {
    TakeStatistics();
    m_uStatisticsShownAtMs = now;
    // With nothing chosen, the first channel that reported is shown.
    if (m_sStatisticsChannel.empty() && !m_shownStatistics.Records().empty())
      m_sStatisticsChannel = m_shownStatistics.Records().front().channelName;
    Notify(EPostDialogChange::eStatistics);
  }
  UpdateRunControls();
  if (wasRunning && !IsRunning()) {
    ShowRunFailures();
    if (m_bStartWhenEnded) {
      m_bStartWhenEnded = false;
      StartStop();
    }
  }
}

void CDlgPostProcessing::ShowRunFailures() {
  const std::vector<std::string>& failures = m_run.GetFailures();
  std::string text;
  for (size_t i = 0; i < failures.size(); ++i) {
    GetShell().ReportLine(failures[i]);
    if (i >= m_run.GetPromptedFailureCount()) text += (text.empty() ? "" : "\n") + failures[i];
  }
  if (!text.empty()) MessageBox(text, kCaption, EPromptKind::eError);
}

// ---- commands ----

bool CDlgPostProcessing::OnCommand(uint32_t id) {
  switch (id) {
    case kStartStop:
      StartStop();
      return true;
    case kBrowseSource:
      if (auto folder = GetShell().ChooseFolderFrom("Select source folder", m_workspace.GetInputFolder()))
        SetSourceFolder(*folder);
      return true;
    case kBrowseTarget:
      if (auto folder = GetShell().ChooseFolderFrom("Select target folder", m_workspace.GetOutputFolder()))
        SetTargetFolder(*folder);
      return true;
    case kOpenWorkspace:
      if (auto path = ChooseWorkspaceToOpen()) OpenWorkspace(*path);
      return true;
    case kEditTemplate:
      EditTemplate();
      return true;
    case kLoadMappingDefaults:
      LoadMappingDefaults();
      return true;
    case kProperties:
      ChannelProperties();
      return true;
    default:
      return CDialog::OnCommand(id);
  }
}

void CDlgPostProcessing::OnCancel() {
  // A run ends with the dialog, as at a Stop: the outputs of the recording
  // being written are dropped.
  if (IsRunning()) {
    m_run.StopNow();
    UpdateRunControls();
    if (!IsRunning()) ShowRunFailures();
  }
  // Settings that could not be written keep the dialog open with them, unless the user lets them go.
  if (!m_sIniPath.empty() && !SaveSettings(m_sIniPath) &&
      MessageBox("The settings were not saved. Close the window and lose the changes?", kCaption, EPromptKind::eYesNo,
                 eAnswerNo) != eAnswerYes)
    return;
  ClearStatistics();
  CDialog::OnCancel();
}
