#include "app/MainFrame.h"

#include <algorithm>
#include <utility>

#include "app/ProgramSettings.h"
#include "app/SorvaleMessages.h"
#include "app/StreamCommandSettings.h"
#include "dialogs/BatchOptions.h"
#include "platform/Clock.h"
#include "platform/ProgramVersion.h"
#include "platform/ShellServices.h"

CMainFrame::CMainFrame(IEventLoop& loop, CDocManager& documents) : CFrameWindow(loop), m_documents(documents) {
  SetStatusDialogFactory([](CMainFrame& frame) { return frame.MakeStatusDialog(); });
}

void CMainFrame::StartSlashJob(const std::string& line) {
  m_bSlashJob = true;
  PostMessage(WM_COMMAND_LINE_SLASH, 0, 0, line);
}

CMainFrame::~CMainFrame() = default;

void CMainFrame::LoadSettings() {
  CProfileSnapshot ini;
  if (!ini.Read(ProgramSettingsPath()) && !ini.Error().empty()) {
    // The defaults are used, and the file is left as it is.
    GetShell().Prompt(kSorvaleName, ini.Error(), EPromptKind::eError, eAnswerOk);
  }
  std::vector<std::string> problems = LoadMainSettings(ini, m_settings);
  for (const std::string& problem : LoadStreamCommandSettings(ini)) problems.push_back(problem);
  if (problems.empty()) return;
  std::string text = ProgramSettingsPath() + ": these values are refused:";
  for (const std::string& problem : problems) text += "\n" + problem;
  GetShell().Prompt(kSorvaleName, text, EPromptKind::eError, eAnswerOk);
}

bool CMainFrame::SaveSettings() {
  return SaveProgramSettings(ProgramSettingsPath(), m_settings);
}

void CMainFrame::StartTimers() {
  m_bTimersStarted = true;
  SetTimer(kTimerUpdateCommands, 300);
  KeepStepping();
}

void CMainFrame::KeepStepping() {
  if (!m_bTimersStarted || m_bStepping) return;
  m_bStepping = SetTimer(kTimerStepDocuments, kStepPauseMs);
}

void CMainFrame::OnIdleSlice(bool busy) {
  ExitWhenClosed();
  if (!busy) return;
  m_bIdleStepped = true;
  KeepStepping();
}

void CMainFrame::OnStepTimer() {
  if (m_bSuspendIdle) return;
  // The idle handler steps while the window's own loop runs: the tick
  // leaves the work to it. Without it (a dialog's loop) the tick steps.
  bool busy = true;
  if (!std::exchange(m_bIdleStepped, false)) busy = m_stepper && m_stepper();
  ExitWhenClosed();
  if (!busy) {
    KillTimer(kTimerStepDocuments);
    m_bStepping = false;
    return;
  }
  // Started again from now: a slice takes longer than the period, and a
  // tick due at once would follow it straight away and keep the toolkit's
  // drawing and idle work (queued calls such as a posted Exit) from ever
  // running.
  SetTimer(kTimerStepDocuments, kStepPauseMs);
}

void CMainFrame::ExitWhenClosed() {
  if (m_bExitPending && !AnyCloseRequested()) {
    m_bExitPending = false;
    PostMessage(WM_CLOSE);
  }
}

bool CMainFrame::AnyDocumentInStep() const {
  const std::vector<CSorvaleDoc*> docs = SorvaleDocuments();
  return std::any_of(docs.begin(), docs.end(), [](const CSorvaleDoc* d) { return d->IsInStep(); });
}

bool CMainFrame::AnyCloseRequested() const {
  const std::vector<CSorvaleDoc*> docs = SorvaleDocuments();
  return std::any_of(docs.begin(), docs.end(), [](const CSorvaleDoc* d) { return d->IsCloseRequested(); });
}

bool CMainFrame::CreateStatusDialog() {
  if (!m_statusDialogFactory) return false;
  m_pStatusDialog = m_statusDialogFactory(*this);
  if (m_pStatusDialog && m_pStatusDialog->Create()) return true;
  m_pStatusDialog.reset();
  return false;
}

void CMainFrame::SetFileProgress(int statusId, int percent) {
  if (m_pStatusDialog) m_pStatusDialog->SetFileProgress(statusId, percent);
}

void CMainFrame::ShowCurrentFile(const std::string& path) {
  if (m_pStatusDialog) m_pStatusDialog->SetCurrentFile(path);
}

void CMainFrame::ResetFileProgress() {
  if (m_pStatusDialog) m_pStatusDialog->ResetProgress();
}

std::vector<CSorvaleDoc*> CMainFrame::SorvaleDocuments() const {
  std::vector<CSorvaleDoc*> docs;
  for (CDocument* doc : m_documents.GetDocuments())
    if (auto* sorvale = dynamic_cast<CSorvaleDoc*>(doc)) docs.push_back(sorvale);
  return docs;
}

std::string CMainFrame::ActiveDocumentPath() const {
  const CFrameWindow* child = GetActiveChild();
  const CViewWindow* view = child ? child->GetActiveView() : nullptr;
  const CDocument* doc = view ? view->GetDocument() : nullptr;
  return doc ? doc->GetPathName() : std::string();
}

// ---- messages, report lines and timers (the drivers' are handed on) -------

intptr_t CMainFrame::OnMessage(uint32_t message, uintptr_t wParam, intptr_t lParam, const std::string& text) {
  switch (message) {
    case WM_REPORT_LINE: OnReportLine(text); return 0;
    case WM_BATCH_STEP_DONE: m_menuBatch.OnStepDone(static_cast<uint64_t>(lParam), static_cast<int>(wParam)); return 0;
    case WM_BATCH_NEXT_FILE: OnBatchNextFile(); return 0;
    case WM_COMMAND_LINE_SLASH: OnCommandLineSlash(text); return 0;
    case WM_CONVERT_NEXT_MATLAB: return OnConvertNextMatlab();
    case WM_MULTI_CONVERTER_NEXT: OnMultiConverterNext(); return 0;
    default: return 0;
  }
}

void CMainFrame::ReportFrameLine(const std::string& line) { OnReportLine(line); }

void CMainFrame::OnReportLine(const std::string& line) {
  if (m_commandLineBatch.OnReportLine(line)) return;
  const std::string stamped = StampReportLine(line.substr(0, 350), GetClock().LocalNow());
  GetShell().ReportLine(stamped);
  m_menuBatch.Log(stamped);
}

void CMainFrame::OnTimer(uint32_t id) {
  switch (id) {
    case kTimerStepDocuments:
      OnStepTimer();
      return;
    case kTimerUpdateCommands:
      if (m_commandUpdater) m_commandUpdater();
      return;
    case kTimerListConversion:
      OnListConversionTimer();
      return;
    default:
      m_commandLineBatch.OnTimer(id);
      return;
  }
}

// ---- closing -----------------------------------------------------------------

void CMainFrame::OnClose() {
  // A step that pumps the window's events is on the stack: the documents
  // are asked once it has returned, their conversions going on meanwhile.
  if (AnyDocumentInStep()) {
    PostWhenUnwound(WM_CLOSE);
    return;
  }
  // The user's documents may keep their work going (the unattended runs end
  // when their work is done).
  if (!m_commandLineBatch.IsActive() && !m_bSlashJob && !m_documents.SaveAllModified()) {
    // A document that agreed to stop but must finish its step first closes
    // at its next step; the program ends after it.
    m_bExitPending = AnyCloseRequested();
    if (m_bExitPending) KeepStepping();
    return;
  }
  m_bExitPending = false;
  // An unattended run ends with its outcome; a window the user closes ends well.
  const bool unattended = m_commandLineBatch.IsActive() || m_bSlashJob;
  SaveSettings();
  KillTimer(kTimerStepDocuments);
  m_bStepping = false;
  KillTimer(kTimerUpdateCommands);
  m_pStatusDialog.reset();
  m_commandLineBatch.End();
  m_multiConverter.Stop();
  m_documents.CloseAllDocuments(false);
  Loop().Quit(unattended ? ExitStatus() : 0);
}
