#include "app/drivers/CommandLineBatch.h"

#include <algorithm>
#include <optional>

#include "app/ListFileEntries.h"
#include "app/OutputFormats.h"
#include "app/SorvaleDoc.h"
#include "app/drivers/BatchOutcomes.h"
#include "app/drivers/DriverHost.h"
#include "platform/OutputRegister.h"
#include "platform/ShellServices.h"
#include "platform/window/DocManager.h"
#include "platform/window/Window.h"
#include "dialogs/CreateOptions.h"

void CCommandLineBatch::Start(const std::vector<std::string>& files, int format, const std::string& folder,
                              const std::vector<uint32_t>& channels, const std::vector<SDroppedEntry>& dropped,
                              const std::vector<std::string>& fromLists) {
  m_bActive = true;
  for (const SDroppedEntry& entry : dropped) {
    GetShell().ReportLine(NotOpenedLine(entry.path, entry.reason));
    m_host.Outcomes().AddFailure();
  }
  m_aFiles = files;
  m_aFromLists = fromLists;
  m_pOutputs = std::make_shared<COutputRegister>();
  for (const std::string& file : files) AddRunInputs(*m_pOutputs, file);
  m_nFormat = format;
  m_sFolder = folder;
  m_aChannels = channels;
  m_nOpened = 0;
  // TxtMatlab is the text conversion in the MATLAB-compatible form.
  if (format == eBatchTxtMatlab) m_host.Settings().exports.matlabCompatibleText = 1;
  m_host.CreateStatusDialog();
  // The files open one after the other, each as soon as the one before it
  // has (at the disk's pace, not a timer's), starting now.
  m_host.Window().PostMessage(WM_TIMER, kTimerOpenBatchFiles);
}

bool CCommandLineBatch::OnReportLine(const std::string& line) {
  if (!m_bActive) return false;
  // Unattended: the line goes to the output as it is; the run ends when
  // every document has reported.
  GetShell().ReportLine(line);
  if (AreAllDocumentsFinished()) m_host.Window().PostMessage(WM_CLOSE);
  // A document that reported may be free: the next one need not wait for
  // the timer's period.
  if (m_nDocument) m_host.Window().PostMessage(WM_TIMER, kTimerConvertNext);
  return true;
}

bool CCommandLineBatch::AreAllDocumentsFinished() const {
  std::vector<CSorvaleDoc*> docs = m_host.SorvaleDocuments();
  if (docs.empty()) return false;
  return std::all_of(docs.begin(), docs.end(), [](const CSorvaleDoc* d) { return d->HasReported(); });
}

bool CCommandLineBatch::OnTimer(uint32_t id) {
  switch (id) {
    case kTimerOpenBatchFiles:
      OpenNextFile();
      return true;
    case kTimerWaitForScans:
      WaitForScans();
      return true;
    case kTimerConvertNext:
      ConvertNext();
      return true;
    default:
      return false;
  }
}

void CCommandLineBatch::OpenNextFile() {
  CDocManager& documents = m_host.Documents();
  // One file opens per call, and the call for the next one is posted at once
  // (the messages that came meanwhile go first); files that do not open are
  // reported and passed over in the same call.
  while (m_nOpened < m_aFiles.size()) {
    const std::string& path = m_aFiles[m_nOpened];
    const size_t index = m_nOpened++;
    std::optional<CListBeingOpened> opening;
    if (index < m_aFromLists.size() && !m_aFromLists[index].empty()) opening.emplace(m_host.ListsBeingOpened(), m_aFromLists[index]);
    auto* doc = dynamic_cast<CSorvaleDoc*>(documents.OpenDocumentFile(path, false));
    opening.reset();
    if (doc) {
      doc->SetStatusId(static_cast<int>(index));
      break;
    }
    // A list among the files opens its entries, which are converted.
    if (ListOpenedWhole(path, documents.LastOpenError())) continue;
    m_host.Outcomes().AddFailure();
    GetShell().ReportLine(NotOpenedLine(path, documents.LastOpenError()));
  }
  if (m_nOpened < m_aFiles.size()) {
    m_host.Window().PostMessage(WM_TIMER, kTimerOpenBatchFiles);
    return;
  }
  m_host.Window().SetTimer(kTimerWaitForScans, 1);
}

void CCommandLineBatch::WaitForScans() {
  CWindow& window = m_host.Window();
  std::vector<CSorvaleDoc*> docs = m_host.SorvaleDocuments();
  if (docs.empty()) {
    window.KillTimer(kTimerWaitForScans);
    GetShell().ReportLine("No file of the batch could be opened");
    window.PostMessage(WM_CLOSE);
    return;
  }
  for (CSorvaleDoc* doc : docs) {
    if (doc->IsScanDone() || doc->IsIdle()) continue;
    m_host.ShowCurrentFile(doc->GetSourcePath());
    return;
  }
  window.KillTimer(kTimerWaitForScans);
  window.SetTimer(kTimerConvertNext, 100);
  window.PostMessage(WM_TIMER, kTimerConvertNext);
}

void CCommandLineBatch::ConvertNext() {
  if (m_nDocument) {
    auto* current = dynamic_cast<CSorvaleDoc*>(m_host.Documents().FindBySerial(m_nDocument));
    if (current && !current->IsBatchFree()) return;
    if (current) m_host.Outcomes().Count(*current);
    m_nDocument = 0;
  }
  CSorvaleDoc* next = NextDocument();
  if (!next) {
    // Once: a tick posted after a report may come after the last one.
    if (m_host.Window().KillTimer(kTimerConvertNext)) m_host.Window().PostMessage(WM_CLOSE);
    return;
  }
  m_nDocument = next->GetSerial();
  m_host.ShowCurrentFile(next->GetSourcePath());
  const int selected = next->ApplyCommandLineChannels(m_aChannels);
  if (!m_aChannels.empty() && selected == 0) {
    // The list names nothing this file has: there is nothing to convert.
    m_nDocument = 0;
    m_host.Outcomes().AddFailure();
    next->Log("No channel of the channel list is in the file", next->GetSourcePath());
    return;
  }
  StartConversion(*next);
}

CSorvaleDoc* CCommandLineBatch::NextDocument() {
  for (CSorvaleDoc* doc : m_host.SorvaleDocuments()) {
    if (std::find(m_aConverted.begin(), m_aConverted.end(), doc->GetSerial()) != m_aConverted.end()) continue;
    m_aConverted.push_back(doc->GetSerial());
    return doc;
  }
  return nullptr;
}

void CCommandLineBatch::StartConversion(CSorvaleDoc& doc) {
  const SOutputFormat* format = FindOutputFormatByBatchIndex(m_nFormat);
  if (format && doc.Convert({format->id, EOutputStart::eCommandLineBatch, m_sFolder, {}, false, {}, m_pOutputs}))
    return;
  // Plexon and CED outputs are not made from the command line.
  doc.Log("This output format is not converted from the command line", doc.GetSourcePath());
}

void CCommandLineBatch::End() {
  CWindow& window = m_host.Window();
  window.KillTimer(kTimerOpenBatchFiles);
  window.KillTimer(kTimerWaitForScans);
  window.KillTimer(kTimerConvertNext);
  if (m_bActive || m_host.IsSlashJob()) {
    // Documents that reported but were never counted (the last one).
    if (m_nDocument) {
      if (auto* current = dynamic_cast<CSorvaleDoc*>(m_host.Documents().FindBySerial(m_nDocument)))
        m_host.Outcomes().Count(*current);
      m_nDocument = 0;
    }
  }
}
