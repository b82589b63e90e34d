/*
 * Shows batch progress. After Create, a 10 ms timer polls the file-count function until it reports
 * files, then sets the step text and a range of 100 per file. SetFileProgress keeps one percent
 * per file; once the total equals the file count times 100, the bar resets and step 2 begins.
 */
#include "dialogs/DlgStatus.h"

#include <algorithm>

CDlgStatus::CDlgStatus(IEventLoop& loop, std::function<int()> fileCount)
    : CDialog(loop, kTemplate), m_fileCount(std::move(fileCount)) {}

bool CDlgStatus::Create() {
  if (!IsWindow()) {
    MessageBox("Creating Modeless Dialog Was Failed", {}, EPromptKind::eError, eAnswerOk);
    return false;
  }
  ShowWindow(SW_HIDE);
  OnInitDialog();
  return true;
}

void CDlgStatus::OnInitDialog() {
  m_anPercent.fill(0);
  SetTimer(kTimerFileCount, 10);
}

void CDlgStatus::OnTimer(uint32_t id) {
  if (id != kTimerFileCount) return;
  const int files = m_fileCount ? m_fileCount() : 0;
  if (files <= 0) return;
  m_nFiles = files;
  m_sFileCount = "Number of files to convert: " + std::to_string(files);
  m_sStep = "Step 1 of 2 : Reading files";
  // The range is 100 per file, capped at INT32_MAX for very large counts.
  m_nRangeMax = static_cast<int>(std::min<int64_t>(int64_t{files} * 100, INT32_MAX));
  m_nPosition = 0;
  // The timer stops once a count is seen, so the count is taken only once.
  KillTimer(kTimerFileCount);
  Invalidate();
}

void CDlgStatus::SetFileProgress(int file, int percent) {
  // Only the first kMaxFiles files have slots; any other index is dropped.
  if (file < 0 || file >= m_nFiles || file >= kMaxFiles) return;
  m_anPercent[static_cast<size_t>(file)] = percent;
  const int counted = std::min(m_nFiles, kMaxFiles);
  int64_t total = 0;
  for (int i = 0; i < counted; ++i) total += m_anPercent[static_cast<size_t>(i)];
  // For example, three files at 100, 100 and 100 total 300 = 3 * 100, which starts step 2, while
  // 100, 50 and 0 move the bar to 150.
  if (total == int64_t{m_nFiles} * 100) {
    ResetProgress();
    SetStepText("Step 2 of 2 : Converting files");
  } else {
    MoveProgress(static_cast<int>(total));
  }
}

void CDlgStatus::ResetProgress() {
  m_anPercent.fill(0);
  MoveProgress(0);
}

void CDlgStatus::MoveProgress(int position) {
  // The window is repainted only when the position actually changes.
  if (position == m_nPosition) return;
  m_nPosition = position;
  Invalidate();
}

void CDlgStatus::SetFileCountText(const std::string& text) {
  m_sFileCount = text;
  Invalidate();
}

void CDlgStatus::SetStepText(const std::string& text) {
  m_sStep = text;
  Invalidate();
}

void CDlgStatus::SetCurrentFile(const std::string& text) {
  m_sCurrentFile = "Current file " + text;
  Invalidate();
}
