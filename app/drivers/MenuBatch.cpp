#include "app/drivers/MenuBatch.h"

#include "app/OutputFormats.h"
#include "app/ProgramSettings.h"
#include "app/SorvaleDoc.h"
#include "app/drivers/BatchOutcomes.h"
#include "app/drivers/DriverHost.h"
#include "app/drivers/OutputFolderCheck.h"
#include "dialogs/BatchOptions.h"
#include "dialogs/DlgBatch.h"
#include "platform/Clock.h"
#include "platform/ShellGlobals.h"
#include "platform/window/DocManager.h"
#include "platform/window/Window.h"
#include "ui/DialogRunner.h"

void CMenuBatch::Run() {
  // The target is tested once, before any file (the slash job has none).
  if (g_pBatchOptions && !g_pBatchOptions->targetFolder.empty() &&
      !AcceptOutputFolder(m_host, g_pBatchOptions->targetFolder, "Batch mode")) {
    m_host.Outcomes().AddFailure();
    g_bValidateBatch = 0;
    return;
  }
  g_bSuspendIdle = 1;
  m_host.Documents().CloseAllDocuments(false);
  g_bBatchRunning = 1;
  g_pBatchOptions->currentItem = -1;
  m_host.SetDeleteBinaryMatrix(true);
  const SLocalTime now = GetClock().LocalNow();
  m_host.ReportFrameLine(std::string(g_bValidateBatch ? "Validate Batch mode started" : "Batch mode started") + "(" +
                         std::to_string(now.day) + "-" + std::to_string(now.month) + "-" + std::to_string(now.year) +
                         ")");
  OpenNextItem(true);
  g_bSuspendIdle = 0;
}

void CMenuBatch::Validate() {
  g_bValidateBatch = 1;
  Run();
}

void CMenuBatch::OpenNextItem(bool skipEmptyItems) {
  CDocManager& documents = m_host.Documents();
  SBatchOptions& options = *g_pBatchOptions;
  while (options.currentItem < options.itemCount - 1) {
    ++options.currentItem;
    const SBatchItem& item = options.items[static_cast<size_t>(options.currentItem)];
    if (skipEmptyItems && !AnyItemOutput(item)) continue;
    if (documents.OpenDocumentFile(item.path, false)) {
      m_host.ReportFrameLine(item.path + "(" + std::to_string(options.currentItem + 1) + " of " +
                             std::to_string(options.itemCount) + ")");
      return;
    }
    m_host.ReportFrameLine(NotOpenedLine(item.path, documents.LastOpenError()));
    m_host.Outcomes().AddFailure();
  }
  m_host.ReportFrameLine(g_bValidateBatch ? "Validate Batch mode finished" : "Batch mode finished");
  g_bBatchRunning = 0;
  g_bValidateBatch = 0;
  if (g_bSlashCommandLine) m_host.Window().PostMessage(WM_CLOSE);
}

void CMenuBatch::OnNextFile() {
  for (CSorvaleDoc* doc : m_host.SorvaleDocuments()) m_host.Outcomes().Count(*doc);
  if (g_bSlashCommandLine) {
    m_host.Window().PostMessage(WM_CLOSE);
    return;
  }
  g_bSuspendIdle = 1;
  m_host.Documents().CloseAllDocuments(false);
  OpenNextItem(!g_bValidateBatch);
  g_bSuspendIdle = 0;
}

bool CMenuBatch::IsReady() const {
  return !g_bValidateBatch && !g_bBatchRunning && g_pBatchOptions && g_pBatchOptions->itemCount > 0 &&
         !g_pBatchOptions->targetFolder.empty();
}

void CMenuBatch::ShowOptions() {
  CDlgBatch dialog(m_host.Window().Loop());
  DoModal(dialog);
}

const SBatchOptions* CMenuBatch::GetOptions() const { return g_pBatchOptions.get(); }

void CMenuBatch::Log(const std::string& stampedLine) const {
  if (g_bBatchRunning && g_pBatchOptions && !g_pBatchOptions->targetFolder.empty())
    AppendToConvertLog(g_pBatchOptions->targetFolder, stampedLine);
}
