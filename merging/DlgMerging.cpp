#include "merging/DlgMerging.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <locale>
#include <sstream>

#include "platform/FormatText.h"
#include "platform/LeBytes.h"
#include "platform/Paths.h"
#include "platform/Profile.h"
#include "platform/ShellServices.h"
#include "platform/TextLines.h"
#include "postprocessing/PostProcessingRun.h"
#include "ui/DataExchange.h"

namespace {

constexpr const char* kSection = "Merging Options";

std::string LowerExtension(const std::string& path) { return AsciiLower(ExtensionOf(path)); }

// Case-insensitive match of a name against "<base>*<ext>" or "<base><ext>".
bool OutputNameExists(const std::string& folder, const std::string& base, bool anySuffix, const std::string& ext) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const std::string lower = AsciiLower(entry.path().filename().string());
    const std::string b = AsciiLower(base);
    if (lower.size() < b.size() + ext.size() || lower.compare(0, b.size(), b) != 0 ||
        lower.compare(lower.size() - ext.size(), ext.size(), ext) != 0)
      continue;
    if (anySuffix || lower.size() == b.size() + ext.size()) return true;
  }
  return false;
}

}  // namespace

CDlgMerging::CDlgMerging(IEventLoop& loop, IShellServices& shell)
    : CDialog(loop, kTemplateId), m_shell(shell), m_run(m_aRows, shell) {
  SetWindowText("Merging");
}

void CDlgMerging::ShowRun() {
  if (m_pView) m_pView->RunShown();
}

CDlgMerging::~CDlgMerging() = default;

void CDlgMerging::LoadOptions(const std::string& iniPath) {
  m_sIniPath = iniPath;
  m_sOutputFolder = GetPrivateProfileString(kSection, "Output Folder", "", iniPath);
  m_sInputFolder = GetPrivateProfileString(kSection, "Input Folder", "", iniPath);
  m_sOutputFile = GetPrivateProfileString(kSection, "Output File", "", iniPath);
  m_nMaxSize = GetPrivateProfileInt(kSection, "Max Size", 150, iniPath);
  m_nMaxTime = GetPrivateProfileInt(kSection, "Max Time", 3, iniPath);
  m_nInputFileType = GetPrivateProfileInt(kSection, "Input Files Type", 0, iniPath);
  m_nMergeType = GetPrivateProfileInt(kSection, "Merge Files Type", 0, iniPath);
}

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

void CDlgMerging::DoDataExchange(CDataExchange* pDX) {
  DDX_Text(pDX, kInputFolder, m_sInputFolder);
  DDX_Text(pDX, kOutputFolder, m_sOutputFolder);
  DDX_Text(pDX, kOutputFile, m_sOutputFile);
  DDX_TextPositiveIntMin(pDX, kMaxSize, "File limit by: Size (MB)", m_nMaxSize, 1);
  DDX_TextIntRange(pDX, kMaxTime, "File limit by: Time (minutes)", m_nMaxTime, 0, 1440);
}

int CDlgMerging::AddMergeRow(const std::string& path) {
  const std::string ext = LowerExtension(path);
  if (ext == ".lsm" || ext == ".lsx") {
    std::vector<std::string> lines;
    if (!ReadTextLines(path, lines)) return 0;
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    for (std::string line : lines) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.empty()) continue;
      std::error_code ec;
      std::string file = (folder / std::filesystem::path(line).filename()).string();
      if (!std::filesystem::exists(file, ec)) file = line;
      // One level only: a list naming a list (itself too) adds no rows from it.
      const std::string inner = LowerExtension(file);
      if (inner == ".lsm" || inner == ".lsx" || !std::filesystem::exists(file, ec)) continue;
      AddMergeRow(file);
    }
    return 1;
  }
  uint8_t head[60] = {};
  std::ifstream in(path, std::ios::binary);
  if (!in.read(reinterpret_cast<char*>(head), sizeof head)) return 0;
  const bool isHeader = head[2] == 'h';
  if (le::GetU16(head, 0) == 0) return 0;
  if (isHeader && le::GetI16(head, 8) <= 0) return 0;
  SDataFileInfo row;
  row.m_sPath = path;
  if (isHeader) {
    row.m_nYear = le::GetU16(head, 16);
    row.m_nMonth = head[15];
    row.m_nDay = head[14];
    row.m_nHour = head[10];
    row.m_nMinute = head[11];
    row.m_nSecond = head[12];
    row.m_dStartTime = le::GetF64(head, 20);
    row.m_dEndTime = le::GetF64(head, 28);
  }
  if (m_nMergeType != 1) row.m_dShift = row.m_dEnteredShift = -row.m_dStartTime;
  m_aRows.push_back(row);
  if (m_pView) m_pView->RowsShown();
  return 1;
}

std::vector<int> CDlgMerging::MoveUp(const std::vector<int>& selected) {
  if (selected.empty() || selected.front() <= 0) return selected;
  std::vector<int> moved;
  for (int i : selected) {
    if (i >= static_cast<int>(m_aRows.size())) continue;
    std::swap(m_aRows[size_t(i)], m_aRows[size_t(i - 1)]);
    moved.push_back(i - 1);
  }
  if (m_pView) m_pView->RowsShown();
  return moved;
}

std::vector<int> CDlgMerging::MoveDown(const std::vector<int>& selected) {
  if (selected.empty() || selected.back() + 1 >= static_cast<int>(m_aRows.size())) return selected;
  std::vector<int> moved;
  for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
    if (*it < 0) continue;
    std::swap(m_aRows[size_t(*it)], m_aRows[size_t(*it + 1)]);
    moved.insert(moved.begin(), *it + 1);
  }
  if (m_pView) m_pView->RowsShown();
  return moved;
}

void CDlgMerging::OnCellEdited(const std::vector<int>& selected, const std::string& text) {
  if (!text.empty()) {
    // Read as a double, without the locale's decimal comma.
    double value = 0;
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    if (!(in >> value)) value = 0;
    if (value < 0 && m_nMergeType == 1) {
      m_shell.Prompt("Error", "Illegal value. Only zero and positive value are valid for the gap.",
                     EPromptKind::eError, eAnswerOk);
    } else {
      for (int i : selected)
        if (i >= 0 && i < static_cast<int>(m_aRows.size())) m_aRows[size_t(i)].m_dShift = m_aRows[size_t(i)].m_dEnteredShift = value;
    }
  }
  if (m_pView) m_pView->RowsShown();
}

void CDlgMerging::SetParallel() {
  m_nMergeType = 0;
  for (SDataFileInfo& row : m_aRows) row.m_dShift = row.m_dEnteredShift = -row.m_dStartTime;
  m_bUseFirstFileStart = false;
  if (m_pView) m_pView->RowsShown();
}

void CDlgMerging::SetConsecutive() {
  m_nMergeType = 1;
  for (SDataFileInfo& row : m_aRows) row.m_dShift = row.m_dEnteredShift = 0;
  m_bUseFirstFileStart = false;
  if (m_pView) m_pView->RowsShown();
}

bool CDlgMerging::CheckBeforeRun() {
  auto refuse = [&](const char* caption, const std::string& text) {
    m_shell.Prompt(caption, text, EPromptKind::eError, eAnswerOk);
    return false;
  };
  if (m_sInputFolder.empty()) return refuse("Invalid Folder", "Please select source folder.");
  if (m_sOutputFolder.empty()) return refuse("Invalid Folder", "Please select target folder.");
  if (m_sOutputFile.empty()) return refuse("Invalid Output File", "Please insert output file name.");
  if (!DirectoryExists(m_sInputFolder))
    return refuse("Invalid Folder", FormatText("The input folder <%s> does not exist.", m_sInputFolder.c_str()));
  if (!DirectoryExists(m_sOutputFolder))
    return refuse("Invalid Folder", FormatText("The output folder <%s> does not exist.", m_sOutputFolder.c_str()));
  if (m_aRows.empty()) return refuse("Merge", "No files selected for merging.");
  const bool limited = m_nMaxSize != 0 || m_nMaxTime != 0;
  const std::string ext = LowerExtension(m_aRows.front().m_sPath) == ".mpx" ? ".mpx" : ".map";
  const std::string base = std::filesystem::path(m_sOutputFile).stem().string();
  if (OutputNameExists(m_sOutputFolder, base, limited, ext) &&
      m_shell.Prompt("Warning", "Files under this name already exist.\nDo you want to replace exist files?",
                     EPromptKind::eYesNo, eAnswerYes) != eAnswerYes)
    return false;
  return true;
}

void CDlgMerging::OnStartStop() {
  if (m_run.IsRunning()) {
    if (m_run.Stop()) KillTimer(kMergeTimer);
    ShowRun();
    return;
  }
  if (!UpdateData(true)) return;
  if (!CheckBeforeRun()) return;
  SMergeSettings settings;
  settings.m_sOutputFolder = m_sOutputFolder;
  settings.m_sOutputFile = std::filesystem::path(m_sOutputFile).stem().string();
  settings.m_nMaxFileSize = m_nMaxSize;
  settings.m_nMaxFileTime = m_nMaxTime;
  settings.m_eMode = m_nMergeType == 1 ? EMergeMode::eConsecutive : EMergeMode::eParallel;
  settings.m_bUseFirstFileStart = m_bUseFirstFileStart;
  if (m_run.Start(settings)) SetTimer(kMergeTimer, CMergeRun::kTimerMs);
  ShowRun();
}

bool CDlgMerging::OnCommand(uint32_t id) {
  switch (id) {
    case kStartStop: OnStartStop(); return true;
    case kParallel: SetParallel(); return true;
    case kConsecutive: SetConsecutive(); return true;
    default: return CDialog::OnCommand(id);
  }
}

void CDlgMerging::OnTimer(uint32_t id) {
  if (id != kMergeTimer) return;
  m_run.OnTimer();
  if (!m_run.IsRunning()) {
    KillTimer(kMergeTimer);
    if (m_pView) m_pView->RowsShown();  // the scan's times and shifts
  }
  ShowRun();
}

void CDlgMerging::OnCancel() {
  // Closing during a run would leave its outputs unfinished: Cancel waits for the run's end.
  if (m_run.IsRunning()) return;
  if (!UpdateData(true)) return;
  SaveOptions();
  CDialog::OnCancel();
}

void CDlgMerging::OnClose() { OnCancel(); }
