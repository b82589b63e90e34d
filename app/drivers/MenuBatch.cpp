/*
 * Runs the menu batch one item at a time. Run closes every document, fills the output register
 * from the items and opens the first item. Each finished step returns through OnStepDone, which
 * starts the item's next output or ends the item; OnNextFile then counts the documents, closes
 * them and opens the next item. m_pOptions->currentItem is the item being worked on, and a list
 * item fills m_listRecordings, which is drained before the index moves on.
 */
#include "app/drivers/MenuBatch.h"

#include "app/OutputFormats.h"
#include "app/ProgramSettings.h"
#include "app/SorvaleDoc.h"
#include "app/SorvaleMessages.h"
#include "app/drivers/BatchOutcomes.h"
#include "app/drivers/DriverHost.h"
#include "app/drivers/OutputFolderCheck.h"
#include "dialogs/BatchOptions.h"
#include "dialogs/DlgBatch.h"
#include "platform/Clock.h"
#include "platform/OutputRegister.h"
#include "platform/Paths.h"
#include "platform/window/DocManager.h"
#include "platform/window/Window.h"
#include "ui/DialogRunner.h"

CMenuBatch::CMenuBatch(IDriverHost& host) : m_host(host), m_pOptions(std::make_unique<SBatchOptions>()) {}

CMenuBatch::~CMenuBatch() = default;

void CMenuBatch::SetOptions(std::unique_ptr<SBatchOptions> options) { m_pOptions = std::move(options); }

void CMenuBatch::Run() {
  // It closes every document: the converter's would be taken from under it.
  if (RefuseWhileOtherRunRuns(m_host, m_host.IsConverterRunning(), "Batch mode",
                              "the multi format converter is converting its files")) {
    // The validating flag set by Validate is cleared so that a later Run is not a validation.
    m_bValidating = false;
    return;
  }
  // The target is tested once, before any file (the slash job has none).
  if (!m_pOptions->targetFolder.empty() && !AcceptOutputFolder(m_host, m_pOptions->targetFolder, "Batch mode")) {
    m_host.Outcomes().AddFailure();
    m_bValidating = false;
    return;
  }
  m_host.SuspendIdle(true);
  m_host.Documents().CloseAllDocuments(false);
  m_bRunning = true;
  // The index starts at -1 so that the first increment in OpenNextItem lands on item 0.
  m_pOptions->currentItem = -1;
  m_pOutputs = std::make_shared<COutputRegister>();
  for (int i = 0; i < m_pOptions->itemCount; ++i)
    AddRunInputs(*m_pOutputs, m_pOptions->items[static_cast<size_t>(i)].path);
  m_listRecordings.clear();
  m_nNextListRecording = 0;
  m_host.Settings().m_bDeleteBinaryMatrix = true;
  const SLocalTime now = GetClock().LocalNow();
  m_host.ReportFrameLine(std::string(m_bValidating ? "Validate Batch mode started" : "Batch mode started") + "(" +
                         std::to_string(now.day) + "-" + std::to_string(now.month) + "-" + std::to_string(now.year) +
                         ")");
  OpenNextItem(true);
  m_host.SuspendIdle(false);
}

void CMenuBatch::Validate() {
  m_bValidating = true;
  Run();
}

void CMenuBatch::RunSlashJob(std::unique_ptr<SBatchOptions> options, const std::string& matlabPath) {
  m_pOptions = std::move(options);
  m_sSlashMatlabPath = matlabPath;
  Run();
}

void CMenuBatch::Stop() {
  m_bRunning = false;
  m_bValidating = false;
}

void CMenuBatch::OpenNextItem(bool skipEmptyItems) {
  SBatchOptions& options = *m_pOptions;
  m_stepTypes.clear();
  for (;;) {
    // Recordings of a list item come first, one per call: the first that opens ends the call, and
    // those that fail are reported and passed over.
    while (m_nNextListRecording < m_listRecordings.size()) {
      const SListRecording& entry = m_listRecordings[m_nNextListRecording++];
      if (OpenItemRecording(entry.path, entry.refusal)) return;
    }
    m_listRecordings.clear();
    m_nNextListRecording = 0;
    // The loop stops at the last item. With itemCount 0, the index -1 already equals -1, so the
    // run finishes at once.
    if (options.currentItem >= options.itemCount - 1) break;
    ++options.currentItem;
    const SBatchItem& item = options.items[static_cast<size_t>(options.currentItem)];
    // Items that ask for no output are skipped when skipEmptyItems is true. Later calls from
    // OnNextFile pass false while validating, so every item is opened then.
    if (skipEmptyItems && !AnyItemOutput(item)) continue;
    if (!OpensAsList(item.path)) {
      if (OpenItemRecording(item.path)) return;
    } else if (m_host.IsSlashJob()) {
      // Its one MATLAB file takes one recording.
      OpenItemRecording(item.path, "it is a list, and the slash form converts one recording");
    } else {
      SListRecordings list = ListRecordings(item.path);
      // A list that fails, or names nothing, is reported once as the item's failure. Otherwise its
      // entries are drained at the top of the next pass.
      if (!list.problem.empty() || list.entries.empty())
        OpenItemRecording(item.path, list.problem.empty() ? "the list names no file" : list.problem);
      m_listRecordings = std::move(list.entries);
    }
  }
  m_host.ReportFrameLine(m_bValidating ? "Validate Batch mode finished" : "Batch mode finished");
  m_bRunning = false;
  m_bValidating = false;
  if (m_host.IsSlashJob()) m_host.Window().PostMessage(WM_CLOSE);
}

bool CMenuBatch::OpenItemRecording(const std::string& path, const std::string& refusal) {
  CDocManager& documents = m_host.Documents();
  // A non-empty refusal skips the opening. The line numbers the item, not the recording: every
  // recording of the list at index 2 of 5 shows "(3 of 5)".
  if (refusal.empty() && documents.OpenDocumentFile(path, false)) {
    m_host.ReportFrameLine(path + "(" + std::to_string(m_pOptions->currentItem + 1) + " of " +
                           std::to_string(m_pOptions->itemCount) + ")");
    return true;
  }
  m_host.ReportFrameLine(NotOpenedLine(path, refusal.empty() ? documents.LastOpenError() : refusal));
  m_host.Outcomes().AddFailure();
  return false;
}

void CMenuBatch::OnNextFile() {
  for (CSorvaleDoc* doc : m_host.SorvaleDocuments()) m_host.Outcomes().Count(*doc);
  if (m_host.IsSlashJob()) {
    m_host.Window().PostMessage(WM_CLOSE);
    return;
  }
  m_host.SuspendIdle(true);
  m_host.Documents().CloseAllDocuments(false);
  OpenNextItem(!m_bValidating);
  m_host.SuspendIdle(false);
}

const SBatchItem* CMenuBatch::CurrentItem() const {
  if (!m_pOptions) return nullptr;
  const int index = m_pOptions->currentItem;
  if (index < 0 || index >= m_pOptions->itemCount) return nullptr;
  return &m_pOptions->items[static_cast<size_t>(index)];
}

void CMenuBatch::OnStepDone(uint64_t document, int result) {
  const SBatchItem* item = m_bRunning ? CurrentItem() : nullptr;
  if (!item) return;  // only the menu batch sequences its items
  auto* doc = dynamic_cast<CSorvaleDoc*>(m_host.Documents().FindBySerial(document));
  if (!doc) return;  // closed meanwhile
  switch (result) {
    case eBatchScanDone:
      // A validating run ends the item after its scan; otherwise -1 starts the item's first
      // output.
      if (m_bValidating) return EndItem();
      return StartItemOutputAfter(*doc, *item, -1);
    case eBatchTextDone:
      return StartItemOutputAfter(*doc, *item, eOutputNameText);
    case eBatchMatrixDone:
      return StartItemOutputAfter(*doc, *item, eOutputNameTextMatrix);
    case eBatchError: {
      // A failed output has its report line; the item's other outputs are
      // still made, each with its own.
      const auto started = m_stepTypes.find(document);
      // m_stepTypes holds the output that failed, so the search resumes after it; an error before
      // any output started ends the item.
      if (started != m_stepTypes.end()) return StartItemOutputAfter(*doc, *item, started->second);
      return EndItem();
    }
    default:
      return EndItem();
  }
}

void CMenuBatch::StartItemOutputAfter(CSorvaleDoc& document, const SBatchItem& item, int doneType) {
  // Walks output name types upward from doneType+1 until none is found, starting the first one the
  // item flags. Example: after text, an item flagging only MATLAB skips text matrix and starts
  // MATLAB; with no later flag set, the item ends.
  for (int type = doneType + 1; const SOutputFormat* format = FindOutputFormatByOutputNameType(type); ++type) {
    if (item.*format->itemFlag) return StartOutput(document, *format);
  }
  EndItem();
}

void CMenuBatch::StartOutput(CSorvaleDoc& document, const SOutputFormat& format) {
  // The type is recorded before Convert, so an error reported for this document resumes after it.
  // A Convert that returns false ends the item.
  m_stepTypes[document.GetSerial()] = format.outputNameType;
  document.PrepareMenuBatchOutput(format.id);
  const std::string path = OutputPath(document, format.id);
  if (!document.Convert({format.id, EOutputStart::eMenuBatch, {}, {}, false, path, m_pOutputs})) EndItem();
}

std::string CMenuBatch::OutputPath(const CSorvaleDoc& document, EOutputFormat format, const std::string& target) const {
  if (format == EOutputFormat::eMatlab && m_host.IsSlashJob()) return m_sSlashMatlabPath;
  std::string folder = FolderOfPath(target);
  if (m_bRunning && m_pOptions) {
    folder = m_pOptions->targetFolder;
    // While the batch runs, its target folder is used, with '/' added when missing; otherwise the
    // folder of target is used, such as the test path the convert-all driver passes.
    if (folder.empty() || folder.back() != '/') folder += '/';
  }
  const std::string& path = document.GetPathName();
  // The file is named after the document's path name, or after its source path when it has none.
  return OutputPathInFolder(folder, path.empty() ? document.GetSourcePath() : path, format);
}

void CMenuBatch::EndItem() { OnNextFile(); }

bool CMenuBatch::IsReady() const {
  return !m_bValidating && !m_bRunning && m_pOptions && m_pOptions->itemCount > 0 && !m_pOptions->targetFolder.empty();
}

void CMenuBatch::ShowOptions() {
  CDlgBatch dialog(m_host.Window().Loop(), m_pOptions.get(), m_bRunning);
  if (DoModal(dialog) == IDOK) m_pOptions = dialog.TakeOptions();
}

void CMenuBatch::Log(const std::string& stampedLine) const {
  if (m_bRunning && m_pOptions && !m_pOptions->targetFolder.empty())
    AppendToConvertLog(m_pOptions->targetFolder, stampedLine);
}
