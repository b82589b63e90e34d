// The main frame's commands that open the batch dialogs, and their enabling.

#include <algorithm>
#include <filesystem>

#include "app/MainFrame.h"
#include "platform/ShellGlobals.h"
#include "dialogs/BatchOptions.h"
#include "dialogs/DlgBatch.h"
#include "dialogs/DlgBatchMode.h"
#include "dialogs/DlgFileList.h"
#include "app/CommandLine.h"
#include "app/OutputFormats.h"
#include "app/SorvaleView.h"
#include "platform/FileChecks.h"
#include "platform/Paths.h"
#include "app/SorvaleMessages.h"
#include "ui/DialogRunner.h"

namespace {

constexpr uint32_t ID_SHOW_BATCH_OPTIONS = 32798;
constexpr uint32_t ID_RUN_BATCH = 32799;
constexpr uint32_t ID_VALIDATE_BATCH = 32802;
constexpr uint32_t ID_LIST_TEXT = 32774;
constexpr uint32_t ID_LIST_TEXT_MATRIX = 32786;
constexpr uint32_t ID_LIST_MATLAB = 32788;
constexpr uint32_t ID_SHOW_MULTI_CONVERTER = 32829;
constexpr uint32_t ID_RUN_MULTI_CONVERTER = 32830;

// The format bits a converter file can still be converted to.
constexpr uint32_t kConverterFormats = 0x3Fu;

}  // namespace

bool CMainFrame::OnBatchCommand(uint32_t id) {
  switch (id) {
    case ID_SHOW_BATCH_OPTIONS: ShowBatchOptions(); return true;
    case ID_RUN_BATCH:
      if (IsBatchReady()) RunBatch();
      return true;
    case ID_VALIDATE_BATCH:
      if (IsBatchReady()) ValidateBatch();
      return true;
    case ID_LIST_TEXT: ConvertFileList(eOutputNameText, false); return true;
    case ID_LIST_TEXT_MATRIX: ConvertFileList(eOutputNameTextMatrix, false); return true;
    case ID_LIST_MATLAB: ConvertFileListToMatlab(false); return true;
    case ID_SHOW_MULTI_CONVERTER: ShowMultiConverterOptions(); return true;
    case ID_RUN_MULTI_CONVERTER:
      if (m_pBatchJob && !m_pBatchJob->GetOutputFolder().empty()) RunMultiConverter();
      return true;
    default: return CFrameWindow::OnCommand(id);
  }
}

bool CMainFrame::OnUpdateBatchCommand(uint32_t id, SCommandState& state) {
  switch (id) {
    case ID_SHOW_BATCH_OPTIONS: state.enabled = true; return true;
    case ID_RUN_BATCH:
    case ID_VALIDATE_BATCH: state.enabled = IsBatchReady(); return true;
    case ID_LIST_TEXT:
    case ID_LIST_TEXT_MATRIX:
    case ID_LIST_MATLAB: state.enabled = m_convertAll.IsListAvailable(); return true;
    case ID_SHOW_MULTI_CONVERTER: state.enabled = true; return true;
    case ID_RUN_MULTI_CONVERTER: state.enabled = m_pBatchJob && !m_pBatchJob->GetOutputFolder().empty(); return true;
    default: return CFrameWindow::OnUpdateCommand(id, state);
  }
}

// ---- the multi-format converter ---------------------------------------------

void CMainFrame::ShowMultiConverterOptions() {
  m_bMultiConverterRunning = false;
  CDlgBatchMode dialog(Loop());
  if (m_pBatchJob) dialog.m_Job.CopyFrom(*m_pBatchJob);
  dialog.OnInitDialog();
  if (DoModal(dialog) != IDOK) return;
  auto job = std::make_unique<CBatchModeObject>();
  job->CopyFrom(dialog.m_Job);
  m_pBatchJob = std::move(job);
  dialog.ResetJob();
  if (dialog.m_bStarted) RunMultiConverter();
}

void CMainFrame::RunMultiConverter() {
  if (!m_pBatchJob) return;
  // The target is tested once, before any file: a folder that takes no file
  // would fail every output of every file.
  const std::string folder = m_pBatchJob->GetOutputFolder();
  if (!IsFolderWritable(folder)) {
    std::error_code ec;
    const std::string why = std::filesystem::is_directory(folder, ec) ? "cannot be written" : "does not exist";
    ReportFrameLine("(" + folder + ")The output folder " + why);
    MessageBox("The output folder " + folder + " " + why + ".\nNothing was converted: choose another folder.",
               "Multi Format Converter", EPromptKind::eError, eAnswerOk);
    m_bMultiConverterRunning = false;
    return;
  }
  m_bMultiConverterRunning = true;
  SendMessage(WM_MULTI_CONVERTER_NEXT);
}

void CMainFrame::OnMultiConverterNext() {
  if (!m_pBatchJob || !m_bMultiConverterRunning) return;
  const int i = m_pBatchJob->GetCurrentIndex();
  CSorvaleObject* entry = m_pBatchJob->GetAt(i);
  if (!entry) {
    // Past the last file: the run is over.
    m_pBatchJob.reset();
    m_bMultiConverterRunning = false;
    return;
  }
  if (entry->IsChecked() && (entry->m_uFormatBits & kConverterFormats) != 0) {
    // The document converts the file to each format, clearing its bit, and
    // then asks for the next file.
    if (m_documents.OpenDocumentFile(entry->GetPath(), false)) return;
    // A file that does not open is reported and left behind.
    ReportFrameLine(NotOpenedLine(entry->GetPath(), m_documents.LastOpenError()));
    m_outcomes.AddFailure();
    entry->m_uFormatBits = 0;
  }
  m_pBatchJob->SetCurrentIndex(i + 1);
  PostMessage(WM_MULTI_CONVERTER_NEXT);
}

CBatchModeObject* CMainFrame::GetRunningJob() const { return m_bMultiConverterRunning ? m_pBatchJob.get() : nullptr; }

uint32_t* CMainFrame::GetConverterFormatBits() {
  CBatchModeObject* job = GetRunningJob();
  CSorvaleObject* entry = job ? job->GetAt(job->GetCurrentIndex()) : nullptr;
  return entry ? &entry->m_uFormatBits : nullptr;
}

std::vector<std::pair<int, int32_t>> CMainFrame::GetConverterChannels() const {
  std::vector<std::pair<int, int32_t>> channels;
  CBatchModeObject* job = GetRunningJob();
  CSorvaleObject* entry = job ? job->GetAt(job->GetCurrentIndex()) : nullptr;
  if (!entry) return channels;
  for (int c = 0; c < entry->GetChannelCount(); ++c) {
    const SConverterChannel* channel = entry->GetChannel(c);
    channels.emplace_back(channel->checkState, static_cast<int32_t>(channel->channelNumber));
  }
  return channels;
}

std::string CMainFrame::GetConverterOutputFolder() const {
  CBatchModeObject* job = GetRunningJob();
  return job ? job->GetOutputFolder() : std::string();
}
