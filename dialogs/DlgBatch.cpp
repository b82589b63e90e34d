/*
 * Runs the batch options dialog: a five-column file list whose Text, Matrix and Matlab cells hold
 * "Yes" or "No", two pin-list texts and a target folder, exchanged with their edit controls
 * through DoDataExchange. Rows come from the installed options, the file chooser or an .ini
 * options file, which ReadBatchOptionsFile and WriteBatchOptionsFile handle through [Main],
 * [Files] and [Convert Mode] sections. Row edits tell the attached view either that all rows
 * changed or that rows were appended from a given index. OnOK checks pins, folder, list and
 * duplicates, builds a new SBatchOptions from the cells into m_pResult and prepares convert.log in
 * the target folder.
 */
#include "dialogs/DlgBatch.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <system_error>
#include <unordered_map>

#include "dialogs/BatchOptions.h"
#include "platform/Paths.h"
#include "platform/Profile.h"
#include "platform/ShellServices.h"
#include "ui/TargetFolderPicker.h"

namespace {

constexpr char kIniFilter[] = "Ini Files (*.ini)|*.ini|All Files (*.*)|*.*";
constexpr char kCaption[] = "Sorvale";

// The Matrix rule is case-sensitive: only ".mpx" as written.
bool IsMpx(const std::string& path) { return ExtensionOf(path) == ".mpx"; }

const char* YesNo(bool yes) { return yes ? "Yes" : "No"; }

bool IsCount(const std::string& text) {
  // A count has at most nine digits, so the largest accepted text, 999999999, stays below INT_MAX
  // and std::stoi cannot throw on it.
  return !text.empty() && text.size() < 10 && std::all_of(text.begin(), text.end(), [](char c) {
    return c >= '0' && c <= '9';
  });
}

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  // Only spaces and tabs are stripped, and an all-blank text gives "".
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

// On any failure why is set and options is left as passed in, since it is reset only after the
// count has been checked.
bool ReadBatchOptionsFile(const std::string& path, SBatchOptionsFile& options, std::string& why) {
  std::error_code error;
  // The error_code overload makes a missing or unreachable path report false instead of throwing.
  if (!std::filesystem::is_regular_file(path, error) || !std::ifstream(path)) {
    why = "the file cannot be read";
    return false;
  }
  CProfileSnapshot ini;
  if (!ini.Read(path)) {
    why = ini.Error().empty() ? "the file cannot be read" : ini.Error();
    return false;
  }
  if (!ini.HasSection("Main")) {
    why = "it has no [Main] section";
    return false;
  }
  // A missing "File count" reads as "0", which is valid and yields no rows.
  const std::string count = Trimmed(ini.GetString("Main", "File count", "0"));
  if (!IsCount(count)) {
    why = "its \"File count\" is not a number of files";
    return false;
  }
  options = {};
  options.targetFolder = ini.GetString("Main", "TargetFolder", "");
  options.analogPins = ini.GetString("Main", "AnalogPinStr", "");
  options.digitalPins = ini.GetString("Main", "DigitalPinStr", "");
  // Rows 1 to the count that have a "File<n>" key, in order: the keys
  // present bound the work, not the count.
  const int n = std::stoi(count);
  std::set<int> indexes;
  // Keys match "File" in any case followed by a number without a leading zero. For example, with a
  // count of 3, the keys File1, File3, File03 and File7 give indexes 1 and 3. The set keeps the
  // indexes ascending and holds each once.
  for (const std::string& key : ini.GetKeys("Files")) {
    if (key.size() < 5 || !EqualsNoCase(key.substr(0, 4), "File")) continue;
    const std::string digits = key.substr(4);
    if (!IsCount(digits) || digits[0] == '0') continue;
    const int index = std::stoi(digits);
    if (index <= n) indexes.insert(index);
  }
  for (const int i : indexes) {
    const std::string index = std::to_string(i);
    SBatchOptionsFile::SRow row;
    row.path = ini.GetString("Files", "File" + index, "");
    // Rows whose path is empty are dropped, so fewer rows than the count may come back. Missing
    // Convert Mode keys read as 0, which means off.
    if (row.path.empty()) continue;
    row.text = ini.GetInt("Convert Mode", "Text" + index, 0) != 0;
    row.matrix = ini.GetInt("Convert Mode", "Matrix" + index, 0) != 0;
    row.matlab = ini.GetInt("Convert Mode", "Matlab" + index, 0) != 0;
    options.rows.push_back(std::move(row));
  }
  return true;
}

// Rows are numbered from 1 and File count is set to their number, so ReadBatchOptionsFile reads
// back every row that has a non-empty path, in the same order.
bool WriteBatchOptionsFile(const std::string& path, const SBatchOptionsFile& options, std::string* why) {
  std::vector<SProfileEntry> entries = {
      {"Main", "File count", std::to_string(options.rows.size())},
      {"Main", "TargetFolder", options.targetFolder},
      {"Main", "AnalogPinStr", options.analogPins},
      {"Main", "DigitalPinStr", options.digitalPins},
  };
  for (size_t i = 0; i < options.rows.size(); ++i) {
    const std::string index = std::to_string(i + 1);
    const SBatchOptionsFile::SRow& row = options.rows[i];
    entries.push_back({"Files", "File" + index, row.path});
    entries.push_back({"Convert Mode", "Text" + index, row.text ? "1" : "0"});
    entries.push_back({"Convert Mode", "Matrix" + index, row.matrix ? "1" : "0"});
    entries.push_back({"Convert Mode", "Matlab" + index, row.matlab ? "1" : "0"});
  }
  return WritePrivateProfileStrings(entries, path, why);
}

// An existing report is emptied only when the user answers Yes; with No it stays as it is. A
// missing report is created empty. Opening with "w" is what truncates the file. The failure
// message uses the given caption, while the question uses kCaption.
void PrepareConvertLog(const std::string& folder, const std::string& caption) {
  const std::string log = JoinPath(folder, "convert.log");
  std::error_code error;
  bool empty = true;
  if (std::filesystem::exists(log, error)) {
    empty = GetShell().Prompt(kCaption, "Do you want to delete the previous report?", EPromptKind::eYesNo,
                              eAnswerNo) == eAnswerYes;
  }
  if (!empty) return;
  std::FILE* file = std::fopen(log.c_str(), "w");
  if (!file || std::fclose(file) != 0) {
    GetShell().Prompt(caption, "Can't to open file convert.log", EPromptKind::eInfo, eAnswerOk);
  }
}

CDlgBatch::CDlgBatch(IEventLoop& loop, SBatchOptions* installed, bool batchRunning)
    : CDialog(loop, IDD), m_bBatchRunning(batchRunning) {
  SetWindowText("Batch mode options ");
  m_FileList.InsertColumn(eColNumber, "No", 30);
  m_FileList.InsertColumn(eColFile, "File Name", 140);
  m_FileList.InsertColumn(eColText, "Text", 50);
  m_FileList.InsertColumn(eColMatrix, "Matrix", 50);
  m_FileList.InsertColumn(eColMatlab, "Matlab", 50);
  // With nothing installed, the folder and pin texts stay empty.
  if (!installed || installed->itemCount == 0) return;
  SBatchOptions& options = *installed;
  for (SBatchItem& item : options.items) {
    // Besides showing No, this writes Matrix = 0 back into the installed options' .mpx items.
    if (ExtensionOf(item.path) == ".mpx") item.Matrix = 0;
    AddFileRow(item.path, item.Text != 0, item.Matrix != 0, item.Matlab != 0);
  }
  m_sTargetFolder = options.targetFolder;
  m_sAnalogPins = options.analogPinText;
  m_sDigitalPins = options.digitalPinText;
}

void CDlgBatch::DoDataExchange(CDataExchange* pDX) {
  DDX_Text(pDX, IDC_ANALOG_PINS, m_sAnalogPins);
  DDX_Text(pDX, IDC_DIGITAL_PINS, m_sDigitalPins);
  DDX_Text(pDX, IDC_TARGET_FOLDER, m_sTargetFolder);
}

void CDlgBatch::RowsChanged() {
  if (m_pView) m_pView->RowsChanged();
}

// Nothing is sent when no row was added, for example when the file chooser returns no paths.
void CDlgBatch::RowsAppended(int first) {
  if (m_pView && first < m_FileList.GetItemCount()) m_pView->RowsAppended(first);
}

void CDlgBatch::Renumber() {
  // Renumbering is needed after deletions, since the No column holds the number set when the row
  // was appended.
  for (int row = 0; row < m_FileList.GetItemCount(); ++row)
    m_FileList.SetItemText(row, eColNumber, std::to_string(row + 1));
}

// This only appends, so callers send one notice for a whole batch of rows. The Matrix cell is
// forced to No for .mpx paths, whatever matrix says.
void CDlgBatch::AppendRow(const std::string& path, bool text, bool matrix, bool matlab) {
  const int row = m_FileList.InsertItem(m_FileList.GetItemCount(), std::to_string(m_FileList.GetItemCount() + 1));
  m_FileList.SetItemText(row, eColFile, path);
  m_FileList.SetItemText(row, eColText, YesNo(text));
  m_FileList.SetItemText(row, eColMatrix, YesNo(matrix && !IsMpx(path)));
  m_FileList.SetItemText(row, eColMatlab, YesNo(matlab));
}

void CDlgBatch::AddFileRow(const std::string& path, bool text, bool matrix, bool matlab) {
  const int first = m_FileList.GetItemCount();
  AppendRow(path, text, matrix, matlab);
  RowsAppended(first);
}

void CDlgBatch::AddFileRows(const std::vector<std::string>& paths) {
  const int first = m_FileList.GetItemCount();
  // Chosen files start with every output set to No.
  for (const std::string& path : paths) AppendRow(path, false, false, false);
  RowsAppended(first);
}

void CDlgBatch::SetRowSelected(int row, bool selected) { m_FileList.StoreSelected(row, selected); }

void CDlgBatch::AddFiles() {
  // Paths come back whole, as chosen: names are neither split at blanks nor lower-cased.
  AddFileRows(GetShell().ChooseFiles("Select source files", "Sorvale v4(*.mpx)|*.mpx|Sorvale(*.map)|*.map"));
}

void CDlgBatch::RemoveSelectedRows() {
  bool any = false;
  for (int row = 0; row < m_FileList.GetItemCount(); ++row) any = any || m_FileList.IsSelected(row);
  if (any) {
    const char* question = "Are you sure you want to remove the selected rows?";
    // Declining leaves rows, numbers and view untouched. With nothing selected, the list is still
    // renumbered and the view told.
    if (GetShell().Prompt(question, question, EPromptKind::eYesNo, eAnswerNo) != eAnswerYes) return;
    // Deleting from the bottom keeps the indexes of the rows not yet visited valid.
    for (int row = m_FileList.GetItemCount() - 1; row >= 0; --row)
      if (m_FileList.IsSelected(row)) m_FileList.DeleteItem(row);
  }
  Renumber();
  RowsChanged();
}

void CDlgBatch::SelectAllRows(bool select) {
  for (int row = 0; row < m_FileList.GetItemCount(); ++row) m_FileList.StoreSelected(row, select);
  RowsChanged();
}

void CDlgBatch::SetColumnOfSelectedRows(int column, bool yes) {
  bool keptMpx = false;
  for (int row = 0; row < m_FileList.GetItemCount(); ++row) {
    if (!m_FileList.IsSelected(row)) continue;
    // This never sets the Matrix cell of an .mpx row, to Yes or No. One warning follows the loop,
    // however many such rows were selected.
    if (column == eColMatrix && IsMpx(GetRowPath(row))) {
      keptMpx = true;
      continue;
    }
    m_FileList.SetItemText(row, column, YesNo(yes));
  }
  RowsChanged();
  if (keptMpx)
    GetShell().Prompt("Warning", "Conversion to matrix is not available for mpx files.", EPromptKind::eWarning,
                      eAnswerOk);
}

void CDlgBatch::SelectFolder() {
  // The edits are read first so that the write-back in UpdateData(false) keeps what the user typed
  // into the pin fields. A refused choice empties the folder; a cancelled one changes nothing and
  // writes nothing back.
  UpdateData(true);
  const SWritableFolderChoice choice = ChooseWritableFolder(GetHandle());
  if (choice.chosen) {
    m_sTargetFolder = choice.folder;
  } else if (choice.refused) {
    m_sTargetFolder.clear();
  } else {
    return;
  }
  UpdateData(false);
}

SBatchOptionsFile CDlgBatch::CurrentOptions() const {
  SBatchOptionsFile options;
  options.targetFolder = m_sTargetFolder;
  options.analogPins = m_sAnalogPins;
  options.digitalPins = m_sDigitalPins;
  for (int row = 0; row < m_FileList.GetItemCount(); ++row) {
    // A flag is true only when its cell reads exactly "Yes".
    options.rows.push_back({GetRowPath(row), GetCell(row, eColText) == "Yes", GetCell(row, eColMatrix) == "Yes",
                            GetCell(row, eColMatlab) == "Yes"});
  }
  return options;
}

void CDlgBatch::SaveOptionsFile() {
  std::optional<std::string> path = GetShell().ChooseFile("Batch Options Save As", kIniFilter, true);
  if (!path) return;
  // An extension is added only when the chosen name has none, so "jobs" becomes "jobs.ini" while
  // "jobs.txt" stays as it is.
  if (ExtensionOf(*path).empty()) *path += ".ini";
  SaveOptionsTo(*path);
}

bool CDlgBatch::SaveOptionsTo(const std::string& path) {
  // The path is remembered even when writing fails. UpdateData(true) pulls in the edit controls so
  // that the file holds what is on screen.
  m_sOptionsFile = path;
  UpdateData(true);
  std::string why;
  if (WriteBatchOptionsFile(path, CurrentOptions(), &why)) return true;
  // The reason is ended with a period unless it already has one or is empty.
  if (!why.empty() && why.back() != '.') why += '.';
  GetShell().Prompt("Error", "The batch options could not be written to " + path + ": " + why, EPromptKind::eError,
                    eAnswerOk);
  return false;
}

void CDlgBatch::LoadOptionsFile() {
  std::optional<std::string> path = GetShell().ChooseFile("Select Batch Options File", kIniFilter, false);
  if (path) LoadOptionsFrom(*path);
}

bool CDlgBatch::LoadOptionsFrom(const std::string& path) {
  m_sOptionsFile = path;
  SBatchOptionsFile options;
  std::string why;
  // A file that is not a batch options file, or holds a wrong pin list,
  // changes nothing.
  if (!ReadBatchOptionsFile(path, options, why)) {
    GetShell().Prompt("Error", "Can't read the batch options file " + path + ": " + why, EPromptKind::eError,
                      eAnswerOk);
    return false;
  }
  // ValidatePinList accepts an empty text, so a file without pin keys loads with empty pin lists.
  if (!ValidatePinList(options.analogPins)) {
    MessageBox("Error in the list of analog pins");
    return false;
  }
  if (!ValidatePinList(options.digitalPins)) {
    MessageBox("Error in the list of digital pins");
    return false;
  }
  // With rows shown, Yes appends the file's rows, No replaces them and Cancel keeps everything.
  // With Yes or No, the folder and pin texts are taken from the file.
  if (m_FileList.GetItemCount() > 0) {
    const int answer = GetShell().Prompt(
        kCaption,
        "To change all options by the options from the file-press the 'No' button\nTo add options from the file to "
        "the the shown in the dialog-press the 'Yes' button\nTo cancel the 'Read options from file' operation-press "
        "the 'Cancel' button",
        EPromptKind::eYesNoCancel, eAnswerCancel);
    if (answer == eAnswerCancel) return false;
    if (answer == eAnswerNo) m_FileList.DeleteAllItems();
  }
  m_sTargetFolder = options.targetFolder;
  m_sAnalogPins = options.analogPins;
  m_sDigitalPins = options.digitalPins;
  // The face is told once, however many rows the file holds.
  const int first = m_FileList.GetItemCount();
  for (const SBatchOptionsFile::SRow& row : options.rows) AppendRow(row.path, row.text, row.matrix, row.matlab);
  // When the list was empty or has just been emptied, the view gets a full refresh instead of an
  // append notice.
  if (first == 0) {
    RowsChanged();
  } else {
    RowsAppended(first);
  }
  // Writes the folder and pin texts out to the edit controls.
  UpdateData(false);
  return true;
}

bool CDlgBatch::HasDuplicateToCorrect() {
  // Each row that has an equal path after it asks once, in row order.
  const int count = m_FileList.GetItemCount();
  std::unordered_map<std::string, int> later;  // path -> rows with it not yet passed
  // Example, rows A, B, A, A: the counts start at A 3 and B 1. Row 0 leaves A at 2 and asks, row 1
  // leaves B at 0, row 2 leaves A at 1 and asks, and row 3 leaves A at 0. Paths compare exactly,
  // case included. A Yes stops at once; answering No to all lets OK go on.
  for (int row = 0; row < count; ++row) ++later[GetRowPath(row)];
  for (int row = 0; row < count; ++row) {
    if (--later[GetRowPath(row)] == 0) continue;
    if (GetShell().Prompt(kCaption, "Duplicate name is found.Do you want to correct this problem?",
                          EPromptKind::eYesNo, eAnswerYes) == eAnswerYes)
      return true;
  }
  return false;
}

void CDlgBatch::OnOK() {
  // While a batch runs, nothing is checked or changed.
  if (m_bBatchRunning) {
    MessageBox("Batch mode is performing");
    return;
  }
  if (!UpdateData(true)) return;
  if (!m_sAnalogPins.empty() && !ValidatePinList(m_sAnalogPins)) {
    MessageBox("Error in the list of analog pins");
    return;
  }
  if (!m_sDigitalPins.empty() && !ValidatePinList(m_sDigitalPins)) {
    MessageBox("Error in the list of digital pins");
    return;
  }
  // An empty folder only opens the picker, so the user must press OK again.
  if (m_sTargetFolder.empty()) {
    SelectFolder();
    return;
  }
  if (m_FileList.GetItemCount() == 0) {
    MessageBox("File list - empty");
    return;
  }
  // A Yes to the duplicate question leaves the dialog open so that the rows can be corrected.
  if (HasDuplicateToCorrect()) return;
  // The new record is complete before anything of the old one (or the old
  // report) is given up: a pin list that cannot be expanded keeps both.
  auto options = std::make_unique<SBatchOptions>();
  options->AllocateItems(m_FileList.GetItemCount());
  for (int row = 0; row < m_FileList.GetItemCount(); ++row)
    options->SetItem(row, GetRowPath(row), GetCell(row, eColText), GetCell(row, eColMatrix), GetCell(row, eColMatlab));
  options->analogPinText = m_sAnalogPins;
  options->digitalPinText = m_sDigitalPins;
  // When a list cannot be stored, the dialog stays open and m_pResult and the report are
  // untouched. ParsePinList has already shown its message if the pin limit was passed.
  if (!options->SetAnalogPins(m_sAnalogPins) || !options->SetDigitalPins(m_sDigitalPins)) return;
  options->targetFolder = m_sTargetFolder;
  // The report is prepared only after every check has passed, just before the result is handed
  // over.
  PrepareConvertLog(m_sTargetFolder, Loop().GetAppName());
  m_pResult = std::move(options);
  EndDialog(IDOK);
}

bool CDlgBatch::OnCommand(uint32_t id) {
  switch (id) {
    case IDC_ADD_FILES: AddFiles(); return true;
    case IDC_REMOVE_FILES: RemoveSelectedRows(); return true;
    case IDC_SELECT_ALL: SelectAllRows(true); return true;
    case IDC_UNSELECT_ALL: SelectAllRows(false); return true;
    case IDC_YES_TEXT: SetColumnOfSelectedRows(eColText, true); return true;
    case IDC_YES_MATRIX: SetColumnOfSelectedRows(eColMatrix, true); return true;
    case IDC_YES_MATLAB: SetColumnOfSelectedRows(eColMatlab, true); return true;
    case IDC_NO_TEXT: SetColumnOfSelectedRows(eColText, false); return true;
    case IDC_NO_MATRIX: SetColumnOfSelectedRows(eColMatrix, false); return true;
    case IDC_NO_MATLAB: SetColumnOfSelectedRows(eColMatlab, false); return true;
    case IDC_SELECT_FOLDER: SelectFolder(); return true;
    case IDC_READ_OPTIONS: LoadOptionsFile(); return true;
    case IDC_SAVE_OPTIONS: SaveOptionsFile(); return true;
    // Ids this dialog does not handle go to CDialog.
    default: return CDialog::OnCommand(id);
  }
}
