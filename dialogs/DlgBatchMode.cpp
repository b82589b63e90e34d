/*
 * Builds the model behind the converter dialog: a file list of job entries, a channel list merged
 * from their channels, six format flags and an output folder. Files come in through
 * AddConverterSource, as one map file or as the map lines of a list file. Each added entry gets a
 * row in m_FileList, and its pointer sits at the same index in m_aFileEntries. Its channels are
 * folded into the channel list, one row per channel number. Check changes from the view reach
 * every selected row, and UpdateControls works out whether Start and Remove are allowed. StoreJob
 * writes ticks, format bits and channel states back into the entries, and defaults are kept in an
 * ini file in the program folder.
 */
#include "dialogs/DlgBatchMode.h"

#include <algorithm>
#include <cstdio>

#include "platform/FormatText.h"
#include "platform/Paths.h"
#include "platform/Profile.h"
#include "platform/ProgramFolder.h"
#include "platform/ShellServices.h"
#include "recording/ListFile.h"
#include "recording/ListLineRefusals.h"
#include "ui/TargetFolderPicker.h"

namespace {

// Each format check box is tied to its bit in the job's format mask and to its key in the defaults
// file; FormatBits, SetFlagsFromBits, SaveDefaults and LoadDefaults all walk this table, so a
// format added here reaches all four.
struct SFormatFlag {
  uint32_t id;
  int bit;
  const char* key;  // in [Output Formats]
};

constexpr SFormatFlag kFormatFlags[] = {
    {CDlgBatchMode::IDC_WAVE, eConverterWave, "Wave Format"},
    {CDlgBatchMode::IDC_CED, eConverterCed, "CED Format"},
    {CDlgBatchMode::IDC_PLEXON, eConverterPlexon, "Plexon Format"},
    {CDlgBatchMode::IDC_MATLAB, eConverterMatlab, "Matlab Format"},
    {CDlgBatchMode::IDC_MATRIX, eConverterMatrix, "Matrix Format"},
    {CDlgBatchMode::IDC_TEXT, eConverterText, "Text Format"},
};

// Most "Channel%d" keys read back (far more than a recording has channels).
constexpr int kMaxDefaultChannels = 4096;

// The extension is compared without case, so ".MAP" counts; only paths passing this test are
// handed to the job's AddFile.
bool IsMapPath(const std::string& path) {
  const std::string extension = ExtensionOf(path);
  return EqualsNoCase(extension, ".map") || EqualsNoCase(extension, ".mpx");
}

// The converter's words for a file it could not add, with the cause when known.
std::string NotAddedText(const std::string& file, const std::string& why) {
  return "Could not add the file " + file + " to be converted" + (why.empty() ? "." : ": " + why + ".");
}

// Two records of one channel number disagree when their kind, rate or
// block differs; names may differ between files.
bool Conflicts(const SConverterChannel& a, const SConverterChannel& b) {
  return a.type != b.type || a.samplingRate != b.samplingRate || a.sampleCount != b.sampleCount;
}

}  // namespace

// Types 0 to 5 index the table; any other value, negatives included, gives "Unknown".
const char* ConverterChannelTypeText(int type) {
  static const char* const kTexts[] = {"Continuous", "Level", "Ext.Trig.", "Win.Disc.", "Digital", "Port"};
  return type >= 0 && type <= 5 ? kTexts[type] : "Unknown";
}

std::string CDlgBatchMode::DefaultsPath() { return ProgramFilePath("MultiConverter.ini"); }

CDlgBatchMode::CDlgBatchMode(IEventLoop& loop) : CDialog(loop, IDD) {
  SetWindowText("Multi Format Converter");
  m_FileList.InsertColumn(0, "  ", 27);
  m_FileList.InsertColumn(1, "File Name", 100);
  m_FileList.InsertColumn(2, "File Path", 80);
  m_ChannelList.InsertColumn(0, "  ", 27);
  m_ChannelList.InsertColumn(1, "Name", 80);
  m_ChannelList.InsertColumn(2, "Type", 80);
  m_ChannelList.InsertColumn(3, "Samplingrate", 90);
}

void CDlgBatchMode::ListsChanged() {
  if (m_pView) m_pView->ListsChanged();
}

// With files in the job the format flags come from the last entry's bits; with none, the flags,
// folder and default channel numbers come from the defaults file instead.
void CDlgBatchMode::OnInitDialog() {
  m_bStarted = 0;
  m_sOutputFolder = m_Job.GetOutputFolder();
  if (m_Job.GetCount() == 0) LoadDefaults();
  m_FileList.DeleteAllItems();
  m_aFileEntries.clear();
  // The file rows are rebuilt from the job, so row i and m_aFileEntries[i] stand for the job's
  // entry i here.
  for (int i = 0; i < m_Job.GetCount(); ++i) AddFileRow(m_Job.GetAt(i));
  m_ChannelList.DeleteAllItems();
  m_aChannelRecords.clear();
  // The default channel numbers must be loaded before this, since they decide which channel rows
  // start ticked.
  ListChannels();
  if (m_Job.GetCount() > 0) SetFlagsFromBits(m_Job.GetAt(m_Job.GetCount() - 1)->m_uFormatBits);
  UpdateData(false);
  // UpdateControls reads the dialog back, so it must come after UpdateData(false) has pushed the
  // folder out.
  UpdateControls();
  ListsChanged();
}

// Both lists are cleared with the job because their rows hold pointers to the job's entries and
// channels.
void CDlgBatchMode::ResetJob() {
  m_Job.RemoveAll();
  m_aDefaultChannels.clear();
  m_FileList.DeleteAllItems();
  m_aFileEntries.clear();
  m_ChannelList.DeleteAllItems();
  m_aChannelRecords.clear();
}

// A row out of range, negative included, gives null instead of indexing the vector.
CSorvaleObject* CDlgBatchMode::FileEntry(int row) const {
  return row >= 0 && row < static_cast<int>(m_aFileEntries.size()) ? m_aFileEntries[static_cast<size_t>(row)] : nullptr;
}

SConverterChannel* CDlgBatchMode::ChannelRecord(int row) const {
  return row >= 0 && row < static_cast<int>(m_aChannelRecords.size()) ? m_aChannelRecords[static_cast<size_t>(row)]
                                                                       : nullptr;
}

// The row is always inserted at the end and the pointer appended in the same step, which keeps row
// and entry indexes aligned; column 1 gets the file name, column 2 its folder, and the tick comes
// from the entry.
void CDlgBatchMode::AddFileRow(CSorvaleObject* entry) {
  const std::string path = entry->GetPath();
  const int row = m_FileList.InsertItem(m_FileList.GetItemCount(), "");
  m_FileList.SetItemText(row, 1, FileNameOfPath(path));
  m_FileList.SetItemText(row, 2, FolderOfPath(path));
  m_FileList.StoreChecked(row, entry->IsChecked() != 0);
  m_aFileEntries.push_back(entry);
  ListsChanged();
}

// Rows are keyed by channel number; a record whose number is already listed adds no row and
// returns 1 when it is that row's record or matches it, 0 when it conflicts. A new row is selected
// and starts ticked only when its number is a default channel: with defaults {3}, records 3 and 5
// give a ticked row 3 and an unticked row 5.
int CDlgBatchMode::AddChannelRow(SConverterChannel* record) {
  for (int row = 0; row < m_ChannelList.GetItemCount(); ++row) {
    SConverterChannel* listed = ChannelRecord(row);
    if (listed->channelNumber != record->channelNumber) continue;
    return listed == record || !Conflicts(*listed, *record) ? 1 : 0;
  }
  const int row = m_ChannelList.InsertItem(m_ChannelList.GetItemCount(), "");
  m_ChannelList.SetItemText(row, 1, record->name);
  m_ChannelList.SetItemText(row, 2, ConverterChannelTypeText(record->type));
  // The rate goes through %f, so 44 shows as "44.000000 KHz".
  m_ChannelList.SetItemText(row, 3, FormatText("%f KHz", static_cast<double>(record->samplingRate)));
  const bool isDefault = std::find(m_aDefaultChannels.begin(), m_aDefaultChannels.end(), record->channelNumber) !=
                         m_aDefaultChannels.end();
  // The record's own check state is set along with the row's tick.
  record->checkState = isDefault ? 1 : 0;
  m_ChannelList.StoreChecked(row, isDefault);
  m_ChannelList.StoreSelected(row, true);
  m_aChannelRecords.push_back(record);
  return 1;
}

void CDlgBatchMode::ListChannels(CSorvaleObject* entry) {
  // warned keeps the conflict warning to one prompt per call, however many channels conflict.
  bool warned = false;
  auto list = [&](CSorvaleObject* source) {
    for (int c = 0; c < source->GetChannelCount(); ++c) {
      if (AddChannelRow(source->GetChannel(c)) == 0 && !warned) {
        warned = true;
        GetShell().Prompt("Warning", "Certain channels have conflicting information in different files.",
                          EPromptKind::eWarning, eAnswerOk);
      }
    }
  };
  if (entry) {
    list(entry);
  } else {
    for (CSorvaleObject* source : m_aFileEntries) list(source);
  }
  ListsChanged();
}

// A list file returns 1 even when none of its lines were added; those lines are reported in the
// refusal message rather than through problem.
int CDlgBatchMode::AddConverterSource(const std::string& path, std::string* problem) {
  const std::string extension = ExtensionOf(path);
  if (IsMapPath(path)) {
    CSorvaleObject* entry = m_Job.AddFile(path, problem);
    if (!entry) return 0;
    AddFileRow(entry);
    ListChannels(entry);
    return 1;
  }
  // Anything that is neither a map nor a list file returns 0 without setting problem.
  if (!EqualsNoCase(extension, ".lsm") && !EqualsNoCase(extension, ".lsx")) return 0;
  // The list ends at its first empty line.
  const SListFile list = ReadListFile(path, EListEnd::eAtFirstEmptyLine);
  if (list.status == EListFileStatus::eCannotOpen) {
    if (problem) *problem = list.problem;
    return 0;
  }
  // The lines that add nothing are named, all in one message, in line order.
  CListLineRefusals refused(path, list);
  for (size_t i = 0; i < list.entries.size(); ++i) {
    const std::string& line = list.entries[i];
    // Lines that do not name a map file are skipped without being reported.
    if (!IsMapPath(line)) continue;
    // The list file's own folder first; when that file cannot be read, the line as written.
    std::string candidate = ListEntryInListFolder(path, line);
    std::string why;
    CSorvaleObject* entry = m_Job.AddFile(candidate, &why);
    if (!entry) {
      const std::string asWritten = FindFileIgnoringCase(line);
      // The second try happens only when a file matching the line is found and differs from the
      // first path; candidate then holds that path, so a refusal names the last path tried.
      if (!asWritten.empty() && asWritten != candidate) entry = m_Job.AddFile(candidate = asWritten, &why);
    }
    if (entry)
      AddFileRow(entry);
    else
      refused.Add(list.entryLines[i], candidate, why.empty() ? "it cannot be read" : why);
  }
  if (!refused.Empty()) GetShell().Prompt("Error", refused.Message(), EPromptKind::eError, eAnswerOk);
  // Every file row is walked, old ones included; their channels are already listed, so
  // AddChannelRow adds nothing for them.
  ListChannels();
  return 1;
}

// The row's own tick is stored first; only when that row is selected does the tick reach every
// selected row. m_bPropagating keeps a nested call from starting a second pass.
void CDlgBatchMode::PropagateCheck(CListCtrlModel& list, int row, bool checked) {
  list.StoreChecked(row, checked);
  if (!m_bPropagating && list.IsSelected(row)) {
    m_bPropagating = true;
    for (int other = 0; other < list.GetItemCount(); ++other)
      if (list.IsSelected(other)) list.StoreChecked(other, checked);
    m_bPropagating = false;
  }
  UpdateControls();
  ListsChanged();
}

void CDlgBatchMode::SetFileChecked(int row, bool checked) { PropagateCheck(m_FileList, row, checked); }
void CDlgBatchMode::SetChannelChecked(int row, bool checked) { PropagateCheck(m_ChannelList, row, checked); }
// Selection changes only update the model and do not notify the view.
void CDlgBatchMode::SetFileSelected(int row, bool selected) { m_FileList.StoreSelected(row, selected); }
void CDlgBatchMode::SetChannelSelected(int row, bool selected) { m_ChannelList.StoreSelected(row, selected); }

void CDlgBatchMode::SelectAllFiles() {
  for (int row = 0; row < m_FileList.GetItemCount(); ++row) m_FileList.StoreSelected(row, true);
  ListsChanged();
}

void CDlgBatchMode::SelectAllChannels() {
  for (int row = 0; row < m_ChannelList.GetItemCount(); ++row) m_ChannelList.StoreSelected(row, true);
  ListsChanged();
}

// Start needs at least one ticked channel, one ticked file, one format and a non-empty output
// folder; m_bCanRemove follows the ticked file count.
void CDlgBatchMode::UpdateControls() {
  UpdateData(true);
  int channels = 0, files = 0;
  for (int row = 0; row < m_ChannelList.GetItemCount(); ++row) channels += m_ChannelList.IsChecked(row);
  for (int row = 0; row < m_FileList.GetItemCount(); ++row) files += m_FileList.IsChecked(row);
  m_bCanStart = channels > 0 && files > 0 && FormatBits() != 0 && !m_sOutputFolder.empty();
  m_bCanRemove = files > 0;
}

void CDlgBatchMode::OnAdd() {
  std::optional<std::string> path =
      GetShell().ChooseFile("Open", "Map Files (*.map)|*.map|List Map Files (*.lsm)|*.lsm", false);
  std::string why;
  // A cancelled file choice gives no path, so nothing is added and no error is shown.
  if (path && AddConverterSource(*path, &why) == 0)
    GetShell().Prompt("Error", NotAddedText(*path, why), EPromptKind::eError, eAnswerOk);
  UpdateControls();
}

void CDlgBatchMode::OnRemove() {
  bool any = false;
  for (int row = 0; row < m_FileList.GetItemCount(); ++row) any = any || m_FileList.IsSelected(row);
  if (!any) {
    GetShell().Prompt("Error", "No files were selected", EPromptKind::eError, eAnswerOk);
    return;
  }
  // Rows go from the bottom up so that a deletion does not shift selected rows not yet visited;
  // m_aFileEntries is erased at the same index, and the entry is then found by pointer and removed
  // from the job.
  for (int row = m_FileList.GetItemCount() - 1; row >= 0; --row) {
    if (!m_FileList.IsSelected(row)) continue;
    CSorvaleObject* entry = FileEntry(row);
    m_FileList.DeleteItem(row);
    m_aFileEntries.erase(m_aFileEntries.begin() + row);
    for (int i = 0; i < m_Job.GetCount(); ++i) {
      if (m_Job.GetAt(i) == entry) {
        m_Job.RemoveAt(i);
        break;
      }
    }
  }
  // The channel list is rebuilt from the remaining files, so channels found only in removed files
  // disappear and every tick returns to the defaults.
  m_ChannelList.DeleteAllItems();
  m_aChannelRecords.clear();
  ListChannels();
  UpdateControls();
}

void CDlgBatchMode::OnBrowse() {
  std::string folder;
  // Only a result of 1 counts as a choice; anything else leaves the folder as it was.
  if (CTargetFolderPicker(folder, GetHandle()).Browse("Select target folder") != 1) return;
  m_sOutputFolder = folder;
  m_Job.SetOutputFolder(folder);
  UpdateData(false);
  UpdateControls();
}

// Unknown ids give null; FormatBits and SetFlagsFromBits pass only ids from kFormatFlags, which
// always map to a flag.
int* CDlgBatchMode::FlagOf(uint32_t id) {
  switch (id) {
    case IDC_WAVE: return &m_bWave;
    case IDC_CED: return &m_bCED;
    case IDC_PLEXON: return &m_bPlexon;
    case IDC_MATLAB: return &m_bMatlab;
    case IDC_MATRIX: return &m_bMatrix;
    case IDC_TEXT: return &m_bText;
    default: return nullptr;
  }
}

void CDlgBatchMode::ToggleFormat(uint32_t id) {
  if (int* flag = FlagOf(id)) *flag = *flag ? 0 : 1;
  UpdateControls();
}

uint32_t CDlgBatchMode::FormatBits() const {
  // The cast only reaches FlagOf, which is not const; nothing is written through it.
  auto* self = const_cast<CDlgBatchMode*>(this);
  uint32_t bits = 0;
  for (const SFormatFlag& format : kFormatFlags)
    if (*self->FlagOf(format.id)) bits |= 1u << format.bit;
  return bits;
}

void CDlgBatchMode::SetFlagsFromBits(uint32_t bits) {
  // Each flag becomes 0 or 1 from its bit; bits outside the table are ignored.
  for (const SFormatFlag& format : kFormatFlags) *FlagOf(format.id) = (bits >> format.bit) & 1u;
}

void CDlgBatchMode::DoDataExchange(CDataExchange* pDX) { DDX_Text(pDX, IDC_OUTPUT_FOLDER, m_sOutputFolder); }

// The folder is read back from the control first. Every entry gets the same format bits, and each
// of its channels takes the tick of the row for its channel number, so all files share one choice
// of channels.
void CDlgBatchMode::StoreJob() {
  UpdateData(true);
  m_Job.SetOutputFolder(m_sOutputFolder);
  const uint32_t bits = FormatBits() & ~(1u << eConverterUnused);
  for (int row = 0; row < m_FileList.GetItemCount(); ++row) {
    CSorvaleObject* entry = FileEntry(row);
    entry->SetChecked(m_FileList.IsChecked(row) ? 1 : 0);
    entry->m_uFormatBits = bits;
    for (int c = 0; c < m_ChannelList.GetItemCount(); ++c) {
      const uint16_t number = ChannelRecord(c)->channelNumber;
      const int state = m_ChannelList.IsChecked(c) ? 1 : 0;
      for (int k = 0; k < entry->GetChannelCount(); ++k)
        if (entry->GetChannel(k)->channelNumber == number) entry->GetChannel(k)->checkState = state;
    }
  }
}

// OK stores the job as Start does but leaves m_bStarted at 0.
void CDlgBatchMode::OnOK() {
  StoreJob();
  EndDialog(IDOK);
}

bool CDlgBatchMode::SaveDefaults() {
  UpdateData(true);
  std::vector<SProfileEntry> entries;
  for (const SFormatFlag& format : kFormatFlags)
    entries.push_back({"Output Formats", format.key, std::to_string(*FlagOf(format.id))});
  entries.push_back({"Output Folder", "Folder", m_sOutputFolder});
  entries.push_back({"Selected Channels", "Channels Count", std::to_string(m_ChannelList.GetItemCount())});
  // Every row gets its key (0 when unticked), so no earlier default comes back.
  for (int row = 0; row < m_ChannelList.GetItemCount(); ++row) {
    const int value = m_ChannelList.IsChecked(row) ? ChannelRecord(row)->channelNumber : 0;
    entries.push_back({"Selected Channels", "Channel" + std::to_string(row), std::to_string(value)});
  }
  // On failure the path is named in an error prompt and false is returned.
  if (WritePrivateProfileStrings(entries, DefaultsPath())) return true;
  GetShell().Prompt("Error", "The defaults could not be written to " + DefaultsPath(), EPromptKind::eError, eAnswerOk);
  return false;
}

void CDlgBatchMode::LoadDefaults() {
  CProfileSnapshot ini;
  // An error is shown only when the read failed and gave a message; loading carries on either way.
  if (!ini.Read(DefaultsPath()) && !ini.Error().empty()) {
    GetShell().Prompt("Error", ini.Error(), EPromptKind::eError, eAnswerOk);
  }
  for (const SFormatFlag& format : kFormatFlags)
    *FlagOf(format.id) = ini.GetInt("Output Formats", format.key, 0) != 0 ? 1 : 0;
  m_sOutputFolder = ini.GetString("Output Folder", "Folder", "");
  m_Job.SetOutputFolder(m_sOutputFolder);
  // A damaged count reads no more rows than the section has keys, nor more
  // than a dialog has rows for.
  const int keys = static_cast<int>(std::min<size_t>(ini.GetKeys("Selected Channels").size(), kMaxDefaultChannels));
  // With "Channels Count" 10 but 4 keys in the section, at most 4 rows are read.
  const int count = std::min(ini.GetInt("Selected Channels", "Channels Count", 0), keys);
  for (int r = 0; r < count; ++r) {
    const int number = ini.GetInt("Selected Channels", "Channel" + std::to_string(r), 0);
    // Zero, the value saved for unticked rows, and negative numbers are skipped, so only ticked
    // channel numbers become defaults.
    if (number > 0) m_aDefaultChannels.push_back(number);
  }
}

bool CDlgBatchMode::OnCommand(uint32_t id) {
  switch (id) {
    case IDC_ADD: OnAdd(); return true;
    case IDC_REMOVE: OnRemove(); return true;
    case IDC_BROWSE: OnBrowse(); return true;
    case IDC_SET_DEFAULT: SaveDefaults(); return true;
    // Start stores the job as OK does but sets m_bStarted, so the caller can tell the two apart.
    case IDC_START:
      StoreJob();
      m_bStarted = 1;
      EndDialog(IDOK);
      return true;
    case IDC_WAVE: case IDC_CED: case IDC_PLEXON: case IDC_MATLAB: case IDC_MATRIX: case IDC_TEXT:
      ToggleFormat(id);
      return true;
    default: return CDialog::OnCommand(id);
  }
}
