// Opening a recording, closing, channel selection and command states.

#include <algorithm>
#include <utility>

#include "app/ListFileEntries.h"
#include "app/PipelineConverter.h"
#include "app/SorvaleDoc.h"
#include "app/SorvaleMessages.h"
#include "dialogs/BatchOptions.h"
#include "engine/LoggingHandler.h"
#include "filters/FilterLoggingHandler.h"
#include "platform/FileChecks.h"
#include "platform/Paths.h"
#include "platform/ShellServices.h"
#include "platform/window/DocManager.h"
#include "recording/MapRecordWalk.h"
#include "recording/MapRecords.h"
#include "recording/RecordingWeekday.h"
#include "recording/WaveFileChannels.h"

namespace {

constexpr const char* kNotAMapFile = "it is not a map file (no header record)";
constexpr const char* kDamagedDefinitions = "the definitions of the recording are damaged";

std::string LowerExtension(const std::string& path) {
  const std::string name = FileNameOfPath(path);
  const size_t dot = name.rfind('.');
  std::string ext = dot == std::string::npos ? std::string() : name.substr(dot);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return ext;
}

}  // namespace

CSorvaleDoc::CSorvaleDoc() {
  m_run.SetResultSink([this](int result) { PostResult(result); });
  m_run.SetNextRequest([this] { StartNextRequest(); });
}

CSorvaleDoc::~CSorvaleDoc() { AbandonOutputs(); }

bool CSorvaleDoc::OnNewDocument() {
  m_run.EndBatchItem();
  return true;
}

bool CSorvaleDoc::OnOpenDocument(const std::string& path) {
  m_sOpenError.clear();
  if (path.empty()) {
    m_sOpenError = "no file is named";
    return false;
  }
  m_run.EndBatchItem();
  m_bScanDone = false;
  m_bOpenedForJob = m_pHost && m_pHost->IsJobOpening();

  if (LowerExtension(path) == ".lsm") {
    // A list that names itself, directly or through other lists, would
    // open its entries for ever: it is refused when met again.
    if (m_pListsBeingOpened && m_pListsBeingOpened->Contains(path)) {
      m_sOpenError = m_pListsBeingOpened->LoopReason(path);
      return false;
    }
    if (m_pDocManager && m_pListsBeingOpened)
      m_sOpenError = OpenListFileEntries(*m_pDocManager, path, *m_pListsBeingOpened).refusal;
    return false;
  }

  // Kept absolute: a folder chooser changes the current folder, and the
  // conversions open the recording again by this path.
  m_sSourcePath = AbsolutePath(path);
  m_run.HoldRecords();
  m_sOpenError = DescribeInputProblem(path);
  if (!m_sOpenError.empty()) return false;
  m_pRecordFile = std::make_unique<CRecordFile>(m_sSourcePath, 100, 0, 32000, UserMessagesOf(*this));
  if (m_pRecordFile->OpenForRead() != 0) {
    m_pRecordFile.reset();
    m_sOpenError = "the file cannot be read";
    return false;
  }
  if (!ReadHeaderPass()) {
    m_pRecordFile.reset();
    return false;
  }

  ComputeMaxSamplingRate();
  BuildChannelTable();
  m_run.ReportProgress(0);
  UpdateProgress(0);

  int64_t fileLength = 0;
  const std::string endMark = m_prologue.EndMarkProblem(&fileLength);
  m_bClosedRecording = endMark.empty();
  if (!endMark.empty()) {
    // Named by the source: the output path is still empty at this point. A
    // converter's job asks once here, so its formats follow that one answer.
    if (BatchMode()) {
      Log(endMark, m_sSourcePath);
      m_pRecordFile.reset();
      m_sOpenError = endMark;
      return false;
    }
    if (GetShell().Prompt(m_sSourcePath, endMark + ".\nContinue?", EPromptKind::eYesNo, eAnswerNo) != eAnswerYes) {
      m_pRecordFile.reset();
      m_sOpenError = endMark;
      return false;
    }
    m_run.AcceptMissingEndMark();
  }

  m_pLookAhead = std::make_unique<CItemLookAhead>(
      m_sSourcePath, *m_pBoards, m_bClosedRecording, [this] { return m_run.Position(); }, UserMessagesOf(*this));
  m_pBoards->Context().lookAhead = m_pLookAhead.get();
  m_run.BeginPass(std::max<int64_t>(0, fileLength - m_run.Position()), false);
  m_nDataStart = m_run.Position();
  m_nRangeScannedTo = -1;
  m_run.BeginScan();
  SetModifiedFlag(true);
  RewindRecording();
  m_run.BeginBatchStep();
  return true;
}

void CSorvaleDoc::RewindRecording() {
  // Old files' continuous blocks are placed from the first on again, and no
  // samples are read yet.
  if (m_pBoards) m_pBoards->RestartPass();
  m_pRecordFile->SetReadAheadThreads(m_run.IsScanning() ? CReadAhead::kFastPassThreads : CReadAhead::kDefaultThreads);
  m_pRecordFile->Rewind();
}

bool CSorvaleDoc::ReadHeaderPass() {
  m_header.read = false;
  m_run.MoveTo(0);
  int64_t offset = 0;
  const EHeaderPass pass = WalkToSystemRecord(*m_pRecordFile, offset, [this](const SRecordView& record) {
    if (record.Type() != 'h') return;
    const maprec::SMapHeader header = maprec::ReadHeaderRecord(record);
    m_header.mapFormat = header.mapFormat;
    m_header.appVersion = static_cast<uint16_t>(header.appVersion);
    m_header.program = header.program;
    m_header.read = true;
    m_header.time = header.time;
    m_header.date = header.date;
    // One weekday for every output, from the date.
    m_header.weekday =
        RecordingWeekday(header.date[0], header.date[1], header.date[2] | (header.date[3] << 8), header.weekday);
    m_header.startTime = header.startTime;
    m_header.endTime = header.endTime;
    m_header.eraseRows = header.eraseRows;
  });
  m_sOpenError = pass == EHeaderPass::eNotAMapFile ? kNotAMapFile : kDamagedDefinitions;
  if (pass != EHeaderPass::eFound) return false;
  CRecordCopy system;
  {
    const SRecordResult found = m_pRecordFile->GetRecordAt(offset);
    if (!found || found.view.Type() != '0') return false;
    system.Take(found.view);
  }

  m_pBoards = std::make_unique<CSetBoards>();
  m_pBoards->m_pPath = &m_sSourcePath;
  m_pBoards->m_bFullScan = true;
  ApplyExportOptions();
  m_pBoards->SetAppVersion(static_cast<int16_t>(m_header.appVersion));
  m_pBoards->Context().SetRecordingProgram(m_header.program);
  m_pBoards->m_dRecordingStart = m_header.startTime;
  m_pBoards->m_dRecordingEnd = m_header.endTime;
  m_pBoards->m_dExportStart = m_header.startTime;
  m_pBoards->m_dExportEnd = m_header.endTime;
  m_pBoards->m_nEraseCount = 0;
  int64_t firstData = offset;
  m_pBoards->ReadDefinitions(system, *m_pRecordFile, firstData, m_header.mapFormat);
  // Definitions that cannot describe the data would have it read wrongly.
  if (!m_pBoards->DefinitionError().empty()) {
    m_sOpenError = std::string(kDamagedDefinitions) + ": " + m_pBoards->DefinitionError();
    m_pBoards.reset();
    return false;
  }
  // The span every reader of the recording trusts (header times, or the data's).
  const STrustedSpan span = SettledTrustedSpan(m_sSourcePath, UserMessagesOf(*this));
  m_pBoards->SetTrustedSpan(span);
  m_pBoards->m_dHeaderStart = span.fromHeader ? span.start : -1.0;
  if (!span.fromHeader) {
    // Header times the data do not bear out are no times: the scan takes the data's.
    m_pBoards->m_dRecordingStart = m_pBoards->m_dRecordingEnd = -1.0;
    m_pBoards->m_dExportStart = m_pBoards->m_dExportEnd = -1.0;
  }
  m_run.MoveTo(firstData);
  m_sOpenError.clear();
  return true;
}

void CSorvaleDoc::BuildChannelTable() {
  m_aChannelTable = m_pBoards->MakeScanTable();
  m_nChannelTableCount = static_cast<int16_t>(std::min<size_t>(m_aChannelTable.size(), INT16_MAX));
}

void CSorvaleDoc::ComputeMaxSamplingRate() {
  if (!m_pBoards) return;
  for (int b = 0; b < m_pBoards->GetBoardCount(); ++b) {
    const CBoard* board = m_pBoards->GetBoard(b);
    for (int c = 0; c < board->GetChannelCount(); ++c) {
      m_fMaxRateKHz = std::max(m_fMaxRateKHz, board->GetChannel(c)->m_fRate);
    }
  }
}

void CSorvaleDoc::UpdateProgress(int percent) {
  if (percent == m_nShownProgress) return;
  m_nShownProgress = percent;
  GetShell().Progress(percent);
  if (m_pHost) m_pHost->SetFileProgress(m_nStatusId, percent);
}

void CSorvaleDoc::OnStepsEnd() { UpdateProgress(m_run.Progress()); }

// ---- channel selection ------------------------------------------------------

void CSorvaleDoc::ApplyBatchPinLists() {
  const SBatchOptions* options = m_pHost ? m_pHost->GetBatchOptions() : nullptr;
  if (!options || !m_pBoards) return;
  if (options->analogPins.empty() && options->digitalPins.empty()) return;
  for (int b = 0; b < m_pBoards->GetBoardCount(); ++b) {
    CBoard* board = m_pBoards->GetBoard(b);
    for (int c = 0; c < board->GetChannelCount(); ++c) {
      AChannel* channel = board->GetChannel(c);
      const std::vector<int>& pins = channel->IsAnalog() ? options->analogPins : options->digitalPins;
      if (pins.empty()) continue;
      const int index = channel->m_nNumber % 1000;
      if (std::none_of(pins.begin(), pins.end(), [&](int p) { return index == int64_t{p} + 1; }))
        channel->m_bSelected = false;
    }
  }
}

int CSorvaleDoc::ApplyCommandLineChannels(const std::vector<uint32_t>& numbers) {
  if (!m_pBoards) return 0;
  if (numbers.empty()) return ::CountExportedItems(*m_pBoards);
  auto listed = [&](int64_t n) {
    return n >= 0 && std::find(numbers.begin(), numbers.end(), static_cast<uint32_t>(n)) != numbers.end();
  };
  for (int b = 0; b < m_pBoards->GetBoardCount(); ++b) {
    CBoard* board = m_pBoards->GetBoard(b);
    for (int c = 0; c < board->GetChannelCount(); ++c) {
      AChannel* channel = board->GetChannel(c);
      if (channel->m_bSelected && !listed(channel->m_nNumber)) channel->m_bSelected = false;
    }
    for (int p = 0; p < board->GetPortCount(); ++p) {
      CPort* port = board->GetPort(p);
      if (port->m_bSelected && !listed(port->m_nCode)) port->m_bSelected = false;
    }
  }
  return ::CountExportedItems(*m_pBoards);
}

// ---- closing ----------------------------------------------------------------

bool CSorvaleDoc::AnyOutput() const {
  for (const std::unique_ptr<IDocumentOutput>& output : m_outputs)
    if (output && output->IsActive()) return true;
  return false;
}

bool CSorvaleDoc::IsIdle() const {
  if (m_bAskingToClose) return true;
  if (m_run.IsScanning() || m_run.IsCloseRequested()) return false;
  // A retry or a stage of an output's own takes its steps.
  for (const std::unique_ptr<IDocumentOutput>& output : m_outputs)
    if (output && output->TakesOwnSteps()) return false;
  return !(m_run.RecordsFlow() && AnyOutput());
}

bool CSorvaleDoc::SaveModified() {
  // A conversion that runs is asked about even where it keeps no modified mark (WAVE).
  const bool converting = m_run.RecordsFlow() && AnyOutput();
  if (m_run.IsCloseRequested() || (!IsModified() && !converting)) return true;
  auto closedByUser = [this] {
    if (BatchMode()) {
      Log("Window was closed by user ", m_sSourcePath);
      if (m_pHost) m_pHost->StopMenuBatch();
    }
  };
  if (m_run.IsScanning()) {
    m_bAskingToClose = true;
    const int answer = GetShell().Prompt(
        "Scanning data of the file  " + m_sSourcePath,
        "Do you wish to quit?\nTo close the window , press 'YES'\nTo continue the scanning , press 'NO'\n"
        "To stop the scanning , press 'CANCEL'\n",
        EPromptKind::eYesNoCancel, eAnswerYes);
    m_bAskingToClose = false;
    if (answer == eAnswerYes || (answer == eAnswerCancel && BatchMode())) {
      closedByUser();
      return true;
    }
    if (answer == eAnswerNo) return false;
    m_run.EndScan();
    m_bScanned = false;
    CloseUnreported();
    m_run.StopConverting();
    SetModifiedFlag(false);
    return false;
  }
  if (!AnyOutput()) return true;
  // The question names what is written (a file made from the source by default).
  std::string caption = "Creating mtc file from " + m_sSourcePath;
  for (const std::unique_ptr<IDocumentOutput>& output : m_outputs) {
    std::string own = output ? output->CloseQuestion() : std::string();
    if (own.empty()) continue;
    caption = std::move(own);
    break;
  }
  // The conversion goes on while the question is up; one that ended
  // meanwhile keeps its output.
  const int answer = GetShell().Prompt(caption, "Do you wish to quit?", EPromptKind::eYesNo, eAnswerYes);
  if (answer != eAnswerYes) return false;
  closedByUser();
  if (IsInStep()) {
    // A step that pumps messages is on the stack: the next step stops the
    // conversion and closes the document.
    m_run.RequestClose();
    return false;
  }
  AbandonConversion();
  return true;
}

void CSorvaleDoc::OnCloseDocument() {
  if (IConversionQueue* queue = std::exchange(m_pQueue, nullptr)) queue->ListStopped();
}

void CSorvaleDoc::AbandonConversion() {
  // Outputs being written go without taking their names; finished ones stay.
  AbandonOutputs();
  m_run.GiveUp();
  m_run.EndSound();
  m_run.HoldRecords();
  SetModifiedFlag(false);
}
