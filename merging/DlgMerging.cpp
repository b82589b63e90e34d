/*
 * Runs the merging dialog. It keeps a source list of files found in the input folder and a merge
 * list whose rows (m_aRows) are shown line for line in m_mergeList at the same indices. Files move
 * between the two lists, and rows can be reordered, sorted and given shifts or gaps. The output
 * name is checked before m_run, which shares m_aRows, is started and then stepped by a timer.
 * Every change to the rows is refused while the run is going. LoadOptions must run first: it reads
 * the options and remembers the ini path, and SaveOptions writes them back there when the dialog
 * is cancelled or closed.
 */
#include "merging/DlgMerging.h"

#include <algorithm>
#include <filesystem>
#include <tuple>

#include "engine/OutputSet.h"
#include "merging/DlgMergingSelectChannels.h"
#include "merging/MergeSourceFiles.h"
#include "platform/FileChecks.h"
#include "platform/FormatText.h"
#include "platform/LeBytes.h"
#include "platform/Paths.h"
#include "platform/Profile.h"
#include "platform/ShellServices.h"
#include "recording/OutputFormats.h"
#include "ui/DataExchange.h"
#include "ui/DialogRunner.h"
#include "ui/TargetFolderPicker.h"

namespace {

// The one section LoadOptions reads and SaveOptions writes; the key names in both must stay equal.
constexpr const char* kSection = "Merging Options";

// Lowered so that ".LSM" and ".lsm" compare equal below.
std::string LowerExtension(const std::string& path) { return AsciiLower(ExtensionOf(path)); }

// Two folders alike but for case and a trailing separator.
bool SameFolder(const std::string& a, const std::string& b) {
  // Trailing '/' or '\\' are stripped but a one-character root is kept: "C:/Data//" becomes
  // "c:/data", and "/" stays "/".
  auto bare = [](std::string folder) {
    while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
    return AsciiLower(folder);
  };
  return bare(a) == bare(b);
}

// Case-insensitive match of a name against "<base>*<ext>" or "<base><ext>".
bool OutputNameExists(const std::string& folder, const std::string& base, bool anySuffix, const std::string& ext) {
  // With the error-code form, a folder that cannot be opened gives no entries and the function
  // returns false.
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const std::string lower = AsciiLower(entry.path().filename().string());
    const std::string b = AsciiLower(base);
    // The name must start with base and end with ext, both compared against the lowered name; ext
    // is used as passed, so it matches only in lower case.
    if (lower.size() < b.size() + ext.size() || lower.compare(0, b.size(), b) != 0 ||
        lower.compare(lower.size() - ext.size(), ext.size(), ext) != 0)
      continue;
    // With base "run" and ext ".map", "Run.MAP" matches either way, while "run_002.map" matches
    // only when anySuffix is set.
    if (anySuffix || lower.size() == b.size() + ext.size()) return true;
  }
  return false;
}

}  // namespace

// m_run is given m_aRows, the rows this dialog edits, which is why the row-changing methods return
// at once while it runs.
CDlgMerging::CDlgMerging(IEventLoop& loop, IShellServices& shell, CMergeRunSlot* runSlot)
    : CDialog(loop, kTemplateId), m_shell(shell), m_run(m_aRows, shell, runSlot) {
  SetWindowText("Merging");
  const char* titles[] = {"Name", "Start time", "End time", "Creation time", "Shift", "Folder"};
  // titles is indexed by the column value, so eName..eFolder must be 0..5 in the order of the
  // titles.
  for (int c = eName; c <= eFolder; ++c) {
    // Wide enough for a date and time, and for a folder.
    m_mergeList.InsertColumn(c, titles[c], c == eFolder ? 200 : c == eCreationTime ? 150 : 80);
    if (c == eStartTime || c == eEndTime || c == eShift) m_mergeList.SetColumnRightAligned(c);
  }
  m_sourceList.InsertColumn(0, "Name", 200);
}

// The source list is filled first, then the mode loaded by LoadOptions is applied; any value other
// than 1 gives parallel.
void CDlgMerging::OnInitDialog() {
  RefreshSourceList();
  if (m_nMergeType == 1)
    SetConsecutive();
  else
    SetParallel();
}

void CDlgMerging::ShowRows() {
  if (m_pView) m_pView->RowsShown();
}

void CDlgMerging::ShowRun() {
  if (m_pView) m_pView->RunShown();
}

CDlgMerging::~CDlgMerging() = default;

// The path is kept for SaveOptions. A failed read is shown but does not stop loading, and each
// value is still taken from the snapshot with its default.
void CDlgMerging::LoadOptions(const std::string& iniPath) {
  m_sIniPath = iniPath;
  CProfileSnapshot ini;
  if (!ini.Read(iniPath) && !ini.Error().empty()) {
    GetShell().Prompt("Merging", ini.Error(), EPromptKind::eError, eAnswerOk);
  }
  m_sOutputFolder = ini.GetString(kSection, "Output Folder", "");
  m_sInputFolder = ini.GetString(kSection, "Input Folder", "");
  m_sOutputFile = ini.GetString(kSection, "Output File", "");
  m_nMaxSize = ini.GetInt(kSection, "Max Size", 150);
  m_nMaxTime = ini.GetInt(kSection, "Max Time", 3);
  m_nInputFileType = ini.GetInt(kSection, "Input Files Type", 0);
  m_nMergeType = ini.GetInt(kSection, "Merge Files Type", 0);
}

// All seven keys go out in one batch write. OnCancel saves only after UpdateData(true), so the DDX
// ranges have made both limits non-negative before "%u" formats them.
bool CDlgMerging::SaveOptions() const {
  return WritePrivateProfileStrings({{kSection, "Output Folder", m_sOutputFolder},
                                     {kSection, "Input Folder", m_sInputFolder},
                                     {kSection, "Output File", m_sOutputFile},
                                     {kSection, "Max Size", FormatText("%u", unsigned(m_nMaxSize))},
                                     {kSection, "Max Time", FormatText("%u", unsigned(m_nMaxTime))},
                                     {kSection, "Input Files Type", FormatText("%d", m_nInputFileType)},
                                     {kSection, "Merge Files Type", FormatText("%d", m_nMergeType)}},
                                    m_sIniPath);
}

// Max Size must be at least 1 and Max Time 0..1440; a value out of range makes UpdateData(true)
// fail.
void CDlgMerging::DoDataExchange(CDataExchange* pDX) {
  DDX_Text(pDX, kInputFolder, m_sInputFolder);
  DDX_Text(pDX, kOutputFolder, m_sOutputFolder);
  DDX_Text(pDX, kOutputFile, m_sOutputFile);
  DDX_TextPositiveIntMin(pDX, kMaxSize, "File limit by: Size (MB)", m_nMaxSize, 1);
  DDX_TextIntRange(pDX, kMaxTime, "File limit by: Time (minutes)", m_nMaxTime, 0, 1440);
}

// Shows the refusals at once. MoveToMerge uses the two-argument form instead, so that all refusals
// come in one prompt.
int CDlgMerging::AddMergeRow(const std::string& path) {
  std::vector<std::string> refused;
  const int added = AddMergeRow(path, refused);
  ShowRefused(refused);
  return added;
}

// Returns 1 when the file or list was taken, even a list whose entries were all refused, and 0
// when it was refused. While the run is going it returns 0 with no message.
int CDlgMerging::AddMergeRow(const std::string& path, std::vector<std::string>& refused) {
  if (m_run.IsRunning()) return 0;  // the run reads the rows
  auto refuse = [&](const std::string& why) {
    refused.push_back("(" + path + ")The file is not opened: " + why);
    return 0;
  };
  const std::string ext = LowerExtension(path);
  if (ext == ".lsm" || ext == ".lsx") {
    SMergeListFile list = ReadMergeListFile(path);
    if (!list.read) {
      const std::string why = DescribeInputProblem(path);
      return refuse(why.empty() ? "the list cannot be read" : why);
    }
    // One level only: a list naming a list (itself too) adds no rows from it.
    for (const SListedFile& file : list.files) {
      const std::string inner = LowerExtension(file.path);
      if (inner == ".lsm" || inner == ".lsx")
        list.refused.Add(file.line, file.path, "a list named in a list is not read");
      else if (const std::string why = AddRecordingRow(file.path); !why.empty())
        list.refused.Add(file.line, file.path, why);
    }
    // The list's refused entries, with their line numbers, are joined into one message.
    if (!list.refused.Empty()) refused.push_back(list.refused.Message());
    return 1;
  }
  const std::string why = AddRecordingRow(path);
  return why.empty() ? 1 : refuse(why);
}

// Returns an empty string when a row was added, otherwise the reason for refusing the file.
std::string CDlgMerging::AddRecordingRow(const std::string& path) {
  // Only a regular file is read: a FIFO or device under the name would
  // keep the dialog waiting.
  uint8_t head[60] = {};
  size_t got = 0;
  if (std::string why = ReadFileHead(path, head, sizeof head, got); !why.empty()) return why;
  // Exactly 60 bytes are needed: 0 bytes reads as "empty", 30 as "too short".
  if (got < sizeof head) return got == 0 ? "the file is empty" : "it is too short to be a recording";
  // Only the 'h' form has its time fields read; other recordings get a row with the times
  // SDataFileInfo starts with.
  const bool isHeader = head[2] == 'h';
  // A zero first 16-bit word, or in the 'h' form a 16-bit value at offset 8 of zero or less, marks
  // the file as not a recording.
  if (le::GetU16(head, 0) == 0 || (isHeader && le::GetI16(head, 8) <= 0)) return "it is not a recording";
  SDataFileInfo row;
  row.m_sPath = path;
  if (isHeader) {
    // Little-endian fields: year at 16, month 15, day 14, hour, minute and second at 10 to 12,
    // start and end times as doubles at 20 and 28.
    row.m_nYear = le::GetU16(head, 16);
    row.m_nMonth = head[15];
    row.m_nDay = head[14];
    row.m_nHour = head[10];
    row.m_nMinute = head[11];
    row.m_nSecond = head[12];
    row.m_dStartTime = le::GetF64(head, 20);
    row.m_dEndTime = le::GetF64(head, 28);
  }
  // In parallel mode the shift moves each file to start at zero, so a start time of 12.5 gives a
  // shift of -12.5. In consecutive mode the gap is left as the row was built.
  if (m_nMergeType != 1) row.m_dShift = row.m_dEnteredShift = -row.m_dStartTime;
  // Index -1 appends a list line before the row is pushed, so the line and the row get the same
  // index.
  UpdateMergeRow(row, -1);
  m_aRows.push_back(row);
  ShowRows();
  return {};
}

std::string CDlgMerging::FormatCreationTime(const SDataFileInfo& row) {
  return FormatText("%04u-%02u-%02u %02u:%02u:%02u", unsigned(row.m_nYear), unsigned(row.m_nMonth),
                    unsigned(row.m_nDay), unsigned(row.m_nHour), unsigned(row.m_nMinute), unsigned(row.m_nSecond));
}

void CDlgMerging::UpdateMergeRow(const SDataFileInfo& row, int index) {
  if (index < 0) index = m_mergeList.InsertItem(m_mergeList.GetItemCount(), "");
  m_mergeList.SetItemText(index, eName, FileNameOfPath(row.m_sPath));
  m_mergeList.SetItemText(index, eFolder, FolderOfPath(row.m_sPath));
  m_mergeList.SetItemText(index, eStartTime, FormatText("%f", row.m_dStartTime));
  m_mergeList.SetItemText(index, eEndTime, FormatText("%f", row.m_dEndTime));
  m_mergeList.SetItemText(index, eCreationTime, FormatCreationTime(row));
  // Adding 0.0 turns -0.0 (from a zero start time in parallel mode) into +0.0, so "-0.000000" is
  // never shown.
  m_mergeList.SetItemText(index, eShift, FormatText("%f", row.m_dShift + 0.0));
}

// The selected indices come back in ascending order, which MoveUp and MoveDown rely on.
std::vector<int> CDlgMerging::GetSelectedRows(const CListCtrlModel& list) {
  std::vector<int> rows;
  for (int i = 0; i < list.GetItemCount(); ++i)
    if (list.IsSelected(i)) rows.push_back(i);
  return rows;
}

bool CDlgMerging::IsInMergeList(const std::string& path) const {
  return std::any_of(m_aRows.begin(), m_aRows.end(),
                     [&](const SDataFileInfo& row) { return EqualsNoCase(row.m_sPath, path); });
}

// A path outside the input folder counts as present, so MoveToSource never lists it. Inside that
// folder the file name is compared exactly.
bool CDlgMerging::IsInSourceList(const std::string& path) const {
  if (!SameFolder(FolderOfPath(path), m_sInputFolder)) return true;
  const std::string name = FileNameOfPath(path);
  for (int i = 0; i < m_sourceList.GetItemCount(); ++i)
    if (m_sourceList.GetItemText(i, 0) == name) return true;
  return false;
}

// A file that does not fit the chosen input type is dropped without a message.
void CDlgMerging::AddSourceFile(const std::string& path) {
  if (!FitsMergeInputType(path, m_nInputFileType)) return;
  m_sourceList.InsertItem(m_sourceList.GetItemCount(), FileNameOfPath(path));
}

// With no input folder the list is left as it is. Files already in the merge rows are left out.
void CDlgMerging::RefreshSourceList() {
  if (m_sInputFolder.empty()) return;
  m_sourceList.DeleteAllItems();
  for (const std::string& path : MergeSourceFilesOf(m_sInputFolder, m_nInputFileType))
    if (!IsInMergeList(path)) AddSourceFile(path);
  if (m_pView) m_pView->SourceShown();
}

void CDlgMerging::SetInputFileType(int type) {
  m_nInputFileType = type;
  RefreshSourceList();
}

// Text equal to the current folder changes nothing, so the list is not rebuilt.
void CDlgMerging::TakeTypedInputFolder() {
  const std::string typed = ControlText(kInputFolder);
  if (typed == m_sInputFolder) return;
  m_sInputFolder = typed;
  // No folder, no files to offer.
  if (m_sInputFolder.empty()) {
    m_sourceList.DeleteAllItems();
    if (m_pView) m_pView->SourceShown();
    return;
  }
  RefreshSourceList();
}

void CDlgMerging::MoveToMerge() {
  if (m_run.IsRunning()) return;  // the run reads the rows
  std::vector<std::string> refused;
  for (int i = 0; i < m_sourceList.GetItemCount(); ++i) {
    if (!m_sourceList.IsSelected(i)) continue;
    // A refused file is deselected so that the deletion loop below keeps it in the source list.
    if (AddMergeRow(JoinPath(m_sInputFolder, m_sourceList.GetItemText(i, 0)), refused) == 0)
      m_sourceList.StoreSelected(i, false);
  }
  // Deleting from the end keeps the indices still to be visited valid.
  for (int i = m_sourceList.GetItemCount() - 1; i >= 0; --i)
    if (m_sourceList.IsSelected(i)) m_sourceList.DeleteItem(i);
  if (m_pView) m_pView->SourceShown();
  ShowRows();
  ShowRefused(refused);
}

// All reasons go into one prompt, one per line; an empty list shows nothing.
void CDlgMerging::ShowRefused(const std::vector<std::string>& refused) {
  std::string text;
  for (const std::string& line : refused) text += (text.empty() ? "" : "\n") + line;
  if (!text.empty()) m_shell.Prompt(GetWindowText(), text, EPromptKind::eError, eAnswerOk);
}

void CDlgMerging::MoveToSource() {
  if (m_run.IsRunning()) return;  // the run reads the rows
  const std::vector<int> selected = GetSelectedRows(m_mergeList);
  // Erasing from the highest index down keeps the lower selected indices pointing at their rows.
  // An index with no row behind it is skipped.
  for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
    if (*it >= static_cast<int>(m_aRows.size())) continue;
    const std::string path = m_aRows[size_t(*it)].m_sPath;
    m_aRows.erase(m_aRows.begin() + *it);
    m_mergeList.DeleteItem(*it);
    if (!IsInSourceList(path)) AddSourceFile(path);
  }
  if (m_pView) m_pView->SourceShown();
  ShowRows();
}

void CDlgMerging::MoveUp() {
  if (m_run.IsRunning()) return;  // the run reads the rows
  const std::vector<int> selected = GetSelectedRows(m_mergeList);
  // The block moves only if its first row is not already on top. For selected {2,3}, rows 2 and 3
  // go to 1 and 2 and the old row 1 ends at 3, with the selection following.
  if (selected.empty() || selected.front() == 0) return;
  for (int i : selected) {
    std::swap(m_aRows[size_t(i)], m_aRows[size_t(i - 1)]);
    UpdateMergeRow(m_aRows[size_t(i - 1)], i - 1);
    UpdateMergeRow(m_aRows[size_t(i)], i);
    m_mergeList.StoreSelected(i, false);
    m_mergeList.StoreSelected(i - 1, true);
  }
  ShowRows();
}

void CDlgMerging::MoveDown() {
  if (m_run.IsRunning()) return;  // the run reads the rows
  const std::vector<int> selected = GetSelectedRows(m_mergeList);
  // Walked from the bottom: for selected {1,2} among 4 rows, 2 swaps with 3 first, then 1 with 2.
  if (selected.empty() || selected.back() + 1 >= static_cast<int>(m_aRows.size())) return;
  for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
    const int i = *it;
    std::swap(m_aRows[size_t(i)], m_aRows[size_t(i + 1)]);
    UpdateMergeRow(m_aRows[size_t(i)], i);
    UpdateMergeRow(m_aRows[size_t(i + 1)], i + 1);
    m_mergeList.StoreSelected(i, false);
    m_mergeList.StoreSelected(i + 1, true);
  }
  ShowRows();
}

// The default case (the folder column) compares whole paths without case. Creation time compares
// year first, then month and so on down to the second.
void CDlgMerging::SortMergeRows(int column) {
  auto creation = [](const SDataFileInfo& r) {
    return std::tuple(r.m_nYear, r.m_nMonth, r.m_nDay, r.m_nHour, r.m_nMinute, r.m_nSecond);
  };
  auto greater = [&](const SDataFileInfo& a, const SDataFileInfo& b) {
    switch (column) {
      case eName: return AsciiLower(FileNameOfPath(a.m_sPath)) > AsciiLower(FileNameOfPath(b.m_sPath));
      case eStartTime: return a.m_dStartTime > b.m_dStartTime;
      case eEndTime: return a.m_dEndTime > b.m_dEndTime;
      case eCreationTime: return creation(a) > creation(b);
      case eShift: return a.m_dShift > b.m_dShift;
      default: return AsciiLower(a.m_sPath) > AsciiLower(b.m_sPath);
    }
  };
  // A column out of range, or a running merge, leaves the order as it is.
  if (column < eName || column > eFolder || m_run.IsRunning()) return;
  // Neighbours swap only when the earlier is greater: equal rows keep their order.
  std::stable_sort(m_aRows.begin(), m_aRows.end(),
                   [&](const SDataFileInfo& a, const SDataFileInfo& b) { return greater(b, a); });
  // The list is rebuilt from the sorted rows, since every row may have moved.
  m_mergeList.DeleteAllItems();
  for (const SDataFileInfo& row : m_aRows) UpdateMergeRow(row, -1);
  ShowRows();
}

// The edited value goes to every selected row, not only the edited one. Blank text changes no row.
void CDlgMerging::OnCellEdited(int item, int column) {
  const std::vector<int> selected = GetSelectedRows(m_mergeList);
  const std::string text = m_mergeList.GetItemText(item, column);
  const size_t begin = text.find_first_not_of(" \t");
  if (begin != std::string::npos && !m_run.IsRunning()) {
    double value = 0;
    const std::string number = text.substr(begin, text.find_last_not_of(" \t") + 1 - begin);
    // The refusal message names the shift column by its current title, "Shift" or "Gap".
    if (auto refusal = CheckRealText(number, {}, m_mergeList.GetColumn(eShift).title, value)) {
      m_shell.Prompt(GetWindowText(), *refusal, EPromptKind::eError, eAnswerOk);
    } else if (value < 0 && m_nMergeType == 1) {
      m_shell.Prompt("Error", "Illegal value. Only zero and positive value are valid for the gap.",
                     EPromptKind::eError, eAnswerOk);
    } else {
      for (int i : selected)
        if (i < static_cast<int>(m_aRows.size())) {
          SDataFileInfo& row = m_aRows[size_t(i)];
          row.m_dShift = row.m_dEnteredShift = value;
          // Marked as typed only in parallel mode; SetParallel and SetConsecutive clear it again.
          row.m_bShiftTyped = m_nMergeType != 1;
        }
    }
  }
  // Every row shows its value again: a refused or empty entry its old one.
  for (size_t i = 0; i < m_aRows.size(); ++i) UpdateMergeRow(m_aRows[i], static_cast<int>(i));
  ShowRows();
}

void CDlgMerging::SelectAll(uint32_t listId) {
  // Both lists are reached through one base reference; only the view notice differs below.
  CListCtrlModel& list = listId == kSourceList ? static_cast<CListCtrlModel&>(m_sourceList) : m_mergeList;
  for (int i = 0; i < list.GetItemCount(); ++i) list.StoreSelected(i, true);
  if (listId == kSourceList) {
    if (m_pView) m_pView->SourceShown();
  } else {
    ShowRows();
  }
}

void CDlgMerging::SelectChannels() {
  if (m_run.IsRunning()) return;  // the run reads the rows
  if (m_aRows.empty()) return;
  std::vector<std::string> paths;
  for (const SDataFileInfo& row : m_aRows) paths.push_back(row.m_sPath);
  // The channel dialog is given the paths of all rows and the run's selection to edit.
  CDlgMergingSelectChannels dialog(*this, m_run.Selection(), paths);
  DoModal(dialog);
}

void CDlgMerging::BrowseFolder(uint32_t id) {
  std::string folder;
  const bool input = id == kBrowseInput;
  // Any result other than 1 leaves both folders and the edits as they were.
  if (CTargetFolderPicker(folder, GetHandle()).Browse(input ? "Select source folder" : "Select target folder") != 1)
    return;
  // Only the chosen folder's edit changes: other edits keep what was typed.
  if (input) {
    m_sInputFolder = folder;
    SetControlText(kInputFolder, folder);
    RefreshSourceList();
  } else {
    m_sOutputFolder = folder;
    SetControlText(kOutputFolder, folder);
  }
  if (m_pView) m_pView->OptionsShown();
}

// Every shift is reset to minus the start time, dropping typed shifts. The first-file-start
// option, which only consecutive mode enables, is cleared.
void CDlgMerging::SetParallel() {
  if (m_run.IsRunning()) return;  // the run reads the rows
  m_nMergeType = 0;
  m_mergeList.SetColumnTitle(eShift, "Shift");
  for (SDataFileInfo& row : m_aRows) {
    row.m_dShift = row.m_dEnteredShift = -row.m_dStartTime;
    row.m_bShiftTyped = false;
  }
  m_bUseFirstFileStart = false;
  for (size_t i = 0; i < m_aRows.size(); ++i) UpdateMergeRow(m_aRows[i], static_cast<int>(i));
  ShowRows();
}

// Every gap is reset to zero and typed values are dropped.
void CDlgMerging::SetConsecutive() {
  if (m_run.IsRunning()) return;  // the run reads the rows
  m_nMergeType = 1;
  m_mergeList.SetColumnTitle(eShift, "Gap");
  for (SDataFileInfo& row : m_aRows) {
    row.m_dShift = row.m_dEnteredShift = 0;
    row.m_bShiftTyped = false;
  }
  m_bUseFirstFileStart = false;
  for (size_t i = 0; i < m_aRows.size(); ++i) UpdateMergeRow(m_aRows[i], static_cast<int>(i));
  ShowRows();
}

bool CDlgMerging::CheckBeforeRun() {
  auto refuse = [&](const char* caption, const std::string& text) {
    m_shell.Prompt(caption, text, EPromptKind::eError, eAnswerOk);
    return false;
  };
  if (m_sInputFolder.empty()) return refuse("Invalid Folder", "Please select source folder.");
  if (m_sOutputFolder.empty()) return refuse("Invalid Folder", "Please select target folder.");
  if (m_sOutputFile.empty()) return refuse(kInvalidOutput, "Please insert output file name.");
  if (!DirectoryExists(m_sInputFolder))
    return refuse("Invalid Folder", FormatText("The input folder <%s> does not exist.", m_sInputFolder.c_str()));
  if (!DirectoryExists(m_sOutputFolder))
    return refuse("Invalid Folder", FormatText("The output folder <%s> does not exist.", m_sOutputFolder.c_str()));
  if (m_aRows.empty()) return refuse("Merge", "No files selected for merging.");
  // With a size or time limit the run may write numbered parts, so any name after the base counts
  // as taken.
  const bool limited = m_nMaxSize != 0 || m_nMaxTime != 0;
  // The extension follows the first row: the compact map extension if that row has it, otherwise
  // that of the map format.
  const std::string ext = LowerExtension(m_aRows.front().m_sPath) == kCompactMapExtension
                              ? kCompactMapExtension
                              : OutputFormatData(EOutputFormat::eMap).extension;
  // Any extension typed with the output name is dropped.
  const std::string base = std::filesystem::path(m_sOutputFile).stem().string();
  // No file under that name: the run starts without asking.
  if (!OutputNameExists(m_sOutputFolder, base, limited, ext)) return true;
  // The files the run replaces: a recording to merge among them is refused.
  const std::vector<std::string> set =
      FindOutputSet(m_sOutputFolder, base, limited ? ESetNumbering::eAny : ESetNumbering::eNone, ext);
  // Refused when a recording to merge is among the files the run would replace.
  if (const std::string refusal = MergeOutputRefusal(*MergeInputs(m_aRows), set); !refusal.empty())
    return refuse(kInvalidOutput, refusal);
  // No is the default answer; only Yes starts the run.
  return m_shell.Prompt("Warning", "Files under this name already exist.\nDo you want to replace exist files?",
                        EPromptKind::eYesNo, eAnswerNo) == eAnswerYes;
}

void CDlgMerging::OnStartStop() {
  if (m_run.IsRunning()) {
    // No step runs while the question is shown; Cancel goes on with the run.
    KillTimer(kMergeTimer);
    // Stop returning false means the user chose to go on, so the timer is set again.
    if (!m_run.Stop()) SetTimer(kMergeTimer, CMergeRun::kTimerMs);
    ShowRun();
    return;
  }
  // Fields failing their DDX checks stop the start before any other check.
  if (!UpdateData(true)) return;
  if (!CheckBeforeRun()) return;
  SMergeSettings settings;
  settings.m_sOutputFolder = m_sOutputFolder;
  settings.m_sOutputFile = std::filesystem::path(m_sOutputFile).stem().string();
  settings.m_nMaxFileSize = m_nMaxSize;
  settings.m_nMaxFileTime = m_nMaxTime;
  settings.m_eMode = m_nMergeType == 1 ? EMergeMode::eConsecutive : EMergeMode::eParallel;
  settings.m_bUseFirstFileStart = m_bUseFirstFileStart;
  // The timer is set only for a run that started; the run's state is shown either way.
  if (m_run.Start(settings)) SetTimer(kMergeTimer, CMergeRun::kTimerMs);
  ShowRun();
}

bool CDlgMerging::OnCommand(uint32_t id) {
  switch (id) {
    case kStartStop: OnStartStop(); return true;
    case kParallel: SetParallel(); return true;
    case kConsecutive: SetConsecutive(); return true;
    case kListFilesOnly: SetInputFileType(kMergeInputListFiles); return true;
    case kMapFilesOnly: SetInputFileType(kMergeInputMapFiles); return true;
    case kListAndMapFiles: SetInputFileType(kMergeInputListAndMapFiles); return true;
    // Selects all, then moves; refused files stay selected in the source list.
    case kAllToMerge:
      SelectAll(kSourceList);
      MoveToMerge();
      return true;
    case kToMerge: MoveToMerge(); return true;
    case kToSource: MoveToSource(); return true;
    case kAllToSource:
      SelectAll(kMergeList);
      MoveToSource();
      return true;
    case kMoveUp: MoveUp(); return true;
    case kMoveDown: MoveDown(); return true;
    case kSelectChannels: SelectChannels(); return true;
    case kBrowseInput:
    case kBrowseOutput: BrowseFolder(id); return true;
    default: return CDialog::OnCommand(id);
  }
}

bool CDlgMerging::OnUpdateCommand(uint32_t id, SCommandState& state) {
  // Every row-changing command is disabled while the run is going, matching the early returns in
  // those methods.
  const bool idle = !m_run.IsRunning();
  switch (id) {
    case kAllToMerge:
    case kToMerge:
    case kToSource:
    case kAllToSource:
    case kMoveUp:
    case kMoveDown:
    case kParallel:
    case kConsecutive: state.enabled = idle; return true;
    case kSelectChannels: state.enabled = idle && CanSelectChannels(); return true;
    case kUseFirstFileStart: state.enabled = idle && m_nMergeType == 1; return true;
    default: return CDialog::OnUpdateCommand(id, state);
  }
}

void CDlgMerging::OnTimer(uint32_t id) {
  if (id != kMergeTimer) return;
  // Each tick does one step of the run. When it ends, the timer stops and the rows show the times
  // and shifts the run found.
  m_run.OnTimer();
  if (!m_run.IsRunning()) {
    KillTimer(kMergeTimer);
    // The scan's times and shifts.
    for (size_t i = 0; i < m_aRows.size(); ++i) UpdateMergeRow(m_aRows[i], static_cast<int>(i));
    ShowRows();
  } else {
    // Counted again from the end of the work: a timer that is due again at
    // once would keep the toolkit from ever drawing the window.
    SetTimer(kMergeTimer, CMergeRun::kTimerMs);
  }
  ShowRun();
}

void CDlgMerging::OnCancel() {
  // Closing during a run would leave its outputs unfinished: Cancel waits for the run's end.
  if (m_run.IsRunning()) return;
  // A field failing its checks keeps the dialog open, so out-of-range options are never saved.
  if (!UpdateData(true)) return;
  SaveOptions();
  CDialog::OnCancel();
}

// Closing the window takes the same path as Cancel, including waiting for the run and saving.
void CDlgMerging::OnClose() { OnCancel(); }

intptr_t CDlgMerging::OnMessage(uint32_t message, uintptr_t wParam, intptr_t lParam, const std::string& text) {
  // For a cell edit, wParam holds the item and lParam the column.
  if (message == WM_LISTEDIT_CELL_CHANGED) {
    OnCellEdited(static_cast<int>(wParam), static_cast<int>(lParam));
    return 0;
  }
  return CDialog::OnMessage(message, wParam, lParam, text);
}
