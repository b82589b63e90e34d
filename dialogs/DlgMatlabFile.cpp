// The user-interface side of the MATLAB import: opening, the worker thread,
// the 100 ms poll and the end of the dialog.
#include "dialogs/DlgMatlabFile.h"

#include <unistd.h>

#include <cstdint>
#include <system_error>

#include "platform/FileChecks.h"

CDlgMatlabFile::CDlgMatlabFile(CWindow& parent, std::string sourcePath, std::string targetPath)
    : CDialog(parent, kTemplate), m_sSourcePath(std::move(sourcePath)), m_sTargetPath(std::move(targetPath)) {
  SetWindowText("Matlab file");
}

CDlgMatlabFile::CDlgMatlabFile(IEventLoop& loop, std::string sourcePath, std::string targetPath)
    : CDialog(loop, kTemplate), m_sSourcePath(std::move(sourcePath)), m_sTargetPath(std::move(targetPath)) {
  SetWindowText("Matlab file");
}

CDlgMatlabFile::~CDlgMatlabFile() {
  m_bAbort = true;
  {
    std::lock_guard<std::mutex> lock(m_SourceMutex);
    if (m_pSource) m_pSource->Stop();
  }
  StopWorker();
}

void CDlgMatlabFile::DoDataExchange(CDataExchange* pDX) {
  DDX_Text(pDX, kSourceEdit, m_sSourcePath);
  DDX_Text(pDX, kTargetEdit, m_sTargetPath);
}

void CDlgMatlabFile::OnInitDialog() {
  m_nProgress = 0;
  m_nShownProgress = 0;
  m_fProgressDivisor = 1.0f;
  // What the file holds is read by the worker's helper, never here: this
  // only sees that there is a regular file to read (a FIFO or a device is
  // refused at once, by its cause).
  std::string problem;
  int64_t size = 0;
  const int source = OpenRegularFileForReading(m_sSourcePath, problem, size);
  if (source < 0) {
    MessageBox("Could not open matlab file.\n" + m_sSourcePath + ": " + problem + ".", "Error", EPromptKind::eError,
               eAnswerOk);
    return;
  }
  close(source);
  if (!StartImportThread()) MessageBox("Could not create thread.", "Error", EPromptKind::eError, eAnswerOk);
}

int CDlgMatlabFile::ImportThread(CDlgMatlabFile* dialog) {
  dialog->ImportMatFile();
  return 1;
}

int CDlgMatlabFile::StartImportThread() {
  // Set before the worker starts: it clears the flag as its last action.
  m_bRunning = true;
  try {
    m_Worker = std::thread(&CDlgMatlabFile::ImportThread, this);
  } catch (const std::system_error&) {
    m_bRunning = false;
    return 0;
  }
  SetTimer(kPollTimer, kPollMs);
  return 1;
}

void CDlgMatlabFile::StopWorker() {
  if (m_Worker.joinable()) m_Worker.join();
}

void CDlgMatlabFile::Notify(SNotice notice) {
  std::lock_guard<std::mutex> lock(m_NoticeMutex);
  m_aNotices.push_back(std::move(notice));
}

void CDlgMatlabFile::ShowError(const std::string& text) {
  // The variables passed over are said in the same message.
  std::string shown = m_sPassedOver.empty() || text.empty() ? m_sPassedOver + text : m_sPassedOver + "\n" + text;
  m_sPassedOver.clear();
  if (!shown.empty()) Notify({SNotice::EKind::eMessage, {}, std::move(shown)});
}

bool CDlgMatlabFile::TakeNotices() {
  if (m_bShowingMessage) return false;
  while (true) {
    SNotice notice;
    {
      std::lock_guard<std::mutex> lock(m_NoticeMutex);
      if (m_aNotices.empty()) break;
      notice = std::move(m_aNotices.front());
      m_aNotices.pop_front();
    }
    switch (notice.kind) {
      case SNotice::EKind::eClearRows:
        m_aRows.clear();
        break;
      case SNotice::EKind::eRow:
        m_aRows.push_back(std::move(notice.row));
        break;
      case SNotice::EKind::eMessage:
        if (m_pView) m_pView->ImportChanged();
        m_bShowingMessage = true;
        MessageBox(notice.text, "Error", EPromptKind::eError, eAnswerOk);
        m_bShowingMessage = false;
        if (!IsWindow()) return false;
        break;
    }
  }
  m_nShownProgress = m_nProgress.load();
  if (m_pView) m_pView->ImportChanged();
  return true;
}

void CDlgMatlabFile::OnTimer(uint32_t id) {
  if (id != kPollTimer) return;
  // Read first: whatever the worker handed over before it stopped is then
  // in the queue.
  const bool running = m_bRunning.load();
  if (!TakeNotices() || running) return;
  m_sCancelText = "Exit";
  KillTimer(kPollTimer);
  if (m_pView) m_pView->ImportChanged();
  OnCancel();
}

void CDlgMatlabFile::OnCancel() {
  if (!m_bRunning) {
    // What the worker said before it stopped is shown first.
    if (!TakeNotices()) {
      m_bAbort = true;
      return;
    }
    StopWorker();
    // OK only for a map file written whole that the user did not stop.
    const int result = !m_bAbort && m_eOutcome == EOutcome::eWritten ? IDOK : IDCANCEL;
    EndDialog(result);
    if (m_onEnded) Loop().CallWhenUnwound([onEnded = m_onEnded, result] { onEnded(result); });
  }
  m_bAbort = true;
  // The reading ends at once; the worker then stops writing.
  std::lock_guard<std::mutex> lock(m_SourceMutex);
  if (m_pSource) m_pSource->Stop();
}

void CDlgMatlabFile::OnDestroy() {
  m_bAbort = true;
  std::lock_guard<std::mutex> lock(m_SourceMutex);
  if (m_pSource) m_pSource->Stop();
}
