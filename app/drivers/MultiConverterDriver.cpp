#include "app/drivers/MultiConverterDriver.h"

#include "app/ListFileEntries.h"
#include "app/OutputFormats.h"
#include "app/SorvaleDoc.h"
#include "app/SorvaleMessages.h"
#include "app/drivers/BatchOutcomes.h"
#include "app/drivers/DriverHost.h"
#include "app/drivers/OutputFolderCheck.h"
#include "dialogs/BatchModeObject.h"
#include "dialogs/DlgBatchMode.h"
#include "platform/OutputRegister.h"
#include "platform/ShellServices.h"
#include "platform/window/DocManager.h"
#include "platform/window/Window.h"
#include "ui/DialogRunner.h"

CMultiConverterDriver::CMultiConverterDriver(IDriverHost& host) : m_host(host) {}

CMultiConverterDriver::~CMultiConverterDriver() = default;

void CMultiConverterDriver::ShowOptions() {
  m_bRunning = false;
  CDlgBatchMode dialog(m_host.Window().Loop());
  if (m_pJob) dialog.m_Job.CopyFrom(*m_pJob);
  dialog.OnInitDialog();
  if (DoModal(dialog) != IDOK) return;
  auto job = std::make_unique<CBatchModeObject>();
  job->CopyFrom(dialog.m_Job);
  m_pJob = std::move(job);
  dialog.ResetJob();
  if (dialog.m_bStarted) Run();
}

bool CMultiConverterDriver::CanRun() const { return m_pJob && !m_pJob->GetOutputFolder().empty(); }

void CMultiConverterDriver::Run() {
  if (!m_pJob) return;
  // The menu batch closes every document as it goes; a file of an earlier
  // run that still converts holds this driver's list of requests.
  if (RefuseWhileOtherRunRuns(m_host, m_host.IsMenuBatchRunning(), "Multi Format Converter",
                              "the batch mode is converting its files") ||
      RefuseWhileOtherRunRuns(m_host, m_bFileConverting, "Multi Format Converter",
                              "its earlier run still converts " + m_sConverting)) {
    m_bRunning = false;
    return;
  }
  // The target is tested once, before any file: a folder that takes no file
  // would fail every output of every file.
  if (!AcceptOutputFolder(m_host, m_pJob->GetOutputFolder(), "Multi Format Converter")) {
    m_bRunning = false;
    return;
  }
  m_bRunning = true;
  m_pOutputs = std::make_shared<COutputRegister>();
  for (int i = 0; i < m_pJob->GetCount(); ++i)
    if (const CSorvaleObject* entry = m_pJob->GetAt(i); entry && entry->IsChecked())
      AddRunInputs(*m_pOutputs, entry->GetPath());
  m_host.Window().SendMessage(WM_MULTI_CONVERTER_NEXT);
}

void CMultiConverterDriver::OnNext() {
  if (!m_pJob || !m_bRunning) return;
  const int i = m_pJob->GetCurrentIndex();
  CSorvaleObject* entry = m_pJob->GetAt(i);
  if (!entry) {
    // Past the last file: the run is over.
    m_pJob.reset();
    m_bRunning = false;
    return;
  }
  if (entry->IsChecked() && (entry->m_uFormatBits & ConverterFormatBits()) != 0) {
    // The document converts the file to each format of the list, and then
    // asks for the next file.
    QueueRequests(*entry);
    CDocManager& documents = m_host.Documents();
    // A recording the user has open is converted in its own window, which
    // stays open after the job.
    const bool usersOwn = documents.FindDocument(entry->GetPath()) != nullptr;
    m_bOpening = true;
    CDocument* opened = documents.OpenDocumentFile(entry->GetPath(), false);
    m_bOpening = false;
    if (opened) {
      m_sConverting = entry->GetPath();
      if (auto* doc = dynamic_cast<CSorvaleDoc*>(opened)) {
        m_bFileConverting = true;
        doc->SetConversionQueue(this, !usersOwn);
      }
      return;
    }
    // A file that does not open is reported and left behind.
    m_requests.clear();
    m_host.ReportFrameLine(NotOpenedLine(entry->GetPath(), documents.LastOpenError()));
    m_host.Outcomes().AddFailure();
  }
  m_pJob->SetCurrentIndex(i + 1);
  m_host.Window().PostMessage(WM_MULTI_CONVERTER_NEXT);
}

CBatchModeObject* CMultiConverterDriver::GetRunningJob() const { return m_bRunning ? m_pJob.get() : nullptr; }

void CMultiConverterDriver::QueueRequests(CSorvaleObject& entry) {
  m_requests.clear();
  std::vector<std::pair<int, int32_t>> channels;
  for (int c = 0; c < entry.GetChannelCount(); ++c) {
    const SConverterChannel* channel = entry.GetChannel(c);
    channels.emplace_back(channel->checkState, static_cast<int32_t>(channel->channelNumber));
  }
  for (int bit = 0; bit < 32; ++bit) {
    if (!(entry.m_uFormatBits & ConverterFormatBits() & (1u << bit))) continue;
    if (const SOutputFormat* format = FindOutputFormatByConverterBit(bit))
      m_requests.push_back(
          {format->id, EOutputStart::eConverter, m_pJob->GetOutputFolder(), channels, false, {}, m_pOutputs});
  }
  // The file's formats are taken: the next round goes on to the next file.
  entry.m_uFormatBits = 0;
}

std::optional<SConversionRequest> CMultiConverterDriver::NextRequest() {
  if (m_requests.empty()) return std::nullopt;
  SConversionRequest request = std::move(m_requests.front());
  m_requests.pop_front();
  return request;
}

void CMultiConverterDriver::ListDone() {
  m_bFileConverting = false;
  m_host.Window().PostMessage(WM_MULTI_CONVERTER_NEXT);
}

void CMultiConverterDriver::ListStopped() {
  m_bFileConverting = false;
  m_requests.clear();
  m_host.ReportFrameLine(NotFinishedLine(m_sConverting));
  m_host.Outcomes().AddFailure();
  if (m_bRunning) m_host.Window().PostMessage(WM_MULTI_CONVERTER_NEXT);
}
