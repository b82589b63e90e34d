// The conversion step: one record per call, dispatched by type, and what
// the outputs do when the data section ends.

#include <algorithm>
#include <cinttypes>
#include <cstring>

#include "app/OutputFormats.h"
#include "app/SorvaleDoc.h"
#include "app/SorvaleMessages.h"
#include "app/outputs/EngineOutput.h"
#include "app/outputs/MatlabOutput.h"
#include "app/outputs/TextOutput.h"
#include "engine/LoggingHandler.h"
#include "platform/FormatText.h"
#include "platform/ShellGlobals.h"
#include "platform/ShellServices.h"
#include "platform/window/DocManager.h"
#include "platform/window/EventLoop.h"
#include "recording/MapRecordWalk.h"
#include "recording/TraceFile.h"
#include "recording/WaveFileChannels.h"
#include "velloc/Velloc.h"

namespace {

constexpr size_t kStreamTextBytes = 10240;
constexpr int32_t kStreamValues = 1024;
constexpr int32_t kStreamNames = 400;
constexpr int32_t kStreamNameLength = 50;

constexpr const char* kDiskFull = "Error in the output file (disk is full)";

}  // namespace

// ---- report lines and batch results -----------------------------------------

void CSorvaleDoc::Log(const std::string& message, const std::string& name) {
  const std::string line = "(" + name + ")" + message;
  const WindowHandle frame = m_pHost ? m_pHost->GetMainFrameWindow() : kNoWindow;
  if (frame != kNoWindow && m_pLoop) {
    m_pLoop->SendMessage(frame, WM_REPORT_LINE, 0, 0, line);
  } else {
    GetShell().ReportLine(line);
  }
  m_bReported = true;
}

// Results reach the view only for steps a batch started (the gate is open);
// the view acts on them only in the menu batch, the command-line batch reads
// the last one for the program's exit status.
void CSorvaleDoc::PostBatchResult(int result) {
  // A conversion that lost data at damaged records did not give its output.
  const bool done = result == eBatchTextDone || result == eBatchMatrixDone || result == eBatchMatlabDone;
  if (done && m_eDataLoss != EDataLoss::eNone) result = eBatchError;
  if (!m_resultGate.Take()) return;
  m_nLastBatchResult = result;
  if (result == eBatchError) m_bHadBatchError = true;
  ++m_nBatchResultCount;
  if (m_pLoop && m_hView != kNoWindow) m_pLoop->PostMessage(m_hView, WM_BATCH_STEP_DONE, result, 0);
}

void CSorvaleDoc::NoteDataLoss(EDataLoss loss) {
  if (!m_bScanning && loss > m_eDataLoss) m_eDataLoss = loss;
}

CSorvaleDoc::SItemCounts CSorvaleDoc::ItemCounts() const {
  const SRecordingContext& context = m_pBoards->Context();
  return {context.undecodedItems, context.itemsOutsideSpan, context.itemsColliding};
}

void CSorvaleDoc::NoteBlockLoss(const SItemCounts& before) {
  const SItemCounts now = ItemCounts();
  if (now.undecoded != before.undecoded) NoteDataLoss(EDataLoss::eUndecoded);
  if (now.colliding != before.colliding) NoteDataLoss(EDataLoss::eCollision);
  if (now.outside != before.outside) NoteDataLoss(EDataLoss::eOutsideSpan);
}

int CSorvaleDoc::AskContinueCorrupted() {
  // A conversion (not the scan) loses what the damage holds: the records
  // skipped, or everything after them when it stops there.
  auto noteLoss = [this](EDataLoss loss) { NoteDataLoss(loss); };
  if (m_bContinueCorrupted) {
    noteLoss(EDataLoss::eSkipped);
    return 1;
  }
  if (BatchMode()) {
    // During the scan there is no output yet: the line names the source.
    Log("The input file is corrupted", m_sOutputPath.empty() ? m_sSourcePath : m_sOutputPath);
    PostBatchResult(eBatchError);
    noteLoss(EDataLoss::eStopped);
    return 0;
  }
  if (GetShell().Prompt(m_sSourcePath, "The input file is corrupted.\nDo you wish to continue?", EPromptKind::eYesNo,
                        eAnswerNo) == eAnswerYes) {
    m_bContinueCorrupted = true;
  }
  noteLoss(m_bContinueCorrupted ? EDataLoss::eSkipped : EDataLoss::eStopped);
  return m_bContinueCorrupted;
}

std::string CSorvaleDoc::DataLossNote() const {
  if (m_eDataLoss == EDataLoss::eNone) return {};
  const EFileCause readError = m_pRecordFile ? m_pRecordFile->LastReadError() : eCauseNone;
  return " - incomplete: " + DataLossCause(m_eDataLoss, readError);
}

void CSorvaleDoc::CloseAfterConversion() {
  // Whatever still runs is given up: its partial outputs go.
  AbandonConversion();
  if (m_pDocManager) {
    m_pDocManager->CloseDocument(*this);
  } else if (CWindow* frame = GetFrame()) {
    frame->PostMessage(WM_CLOSE);
  }
}

void CSorvaleDoc::StartNextConverterFormat() {
  if (!m_pQueue || !GetFrame()) return;
  while (std::optional<SConversionRequest> request = m_pQueue->NextRequest())
    if (Convert(*request)) return;
  m_pQueue->ListDone();
  m_bCloseRequested = true;
}

// ---- the step ---------------------------------------------------------------

void CSorvaleDoc::ConvertNextRecord() {
  if (m_eStepState != EStepState::eIdle) return;
  m_eStepState = EStepState::eStepping;
  if (m_bCloseRequested) {
    CloseAfterConversion();
    return;  // the window is closing: the flag stays set
  }
  for (const std::unique_ptr<IDocumentOutput>& output : m_outputs)
    if (output && output->TakeStep()) return;
  if (!m_pRecordFile || !(m_bScanning || (m_bOutputsReady && AnyOutput()))) {
    m_eStepState = EStepState::eIdle;
    return;
  }

  // The data section by the rules every reader of it follows (ReadDataStep).
  const SDataStep step = ReadDataStep(*m_pRecordFile, m_nPosition, m_pBoards.get(), m_bClosedRecording);
  switch (step.kind) {
    case EDataStep::eRecord:
      m_nPosition = step.next;
      DispatchRecord(step.record);
      break;
    case EDataStep::eSteppedOver:
      m_nPosition = step.next;
      NoteDataLoss(step.loss);
      break;
    case EDataStep::eDamaged:
      OnCorruptedRecord(step.next);
      break;
    case EDataStep::eEnd:
      NoteDataLoss(step.loss);
      EndOfData();
      break;
  }
  if (m_eStepState == EStepState::eIdle) return;  // the record ended the step (end of the data, stopped output)
  if (m_eStepState == EStepState::eStoppedInBatch) return;  // stopped in batch mode: the document waits to be closed
  UpdateStepProgress();
  if (m_nPosition == 0) {
    OnResyncFailed();
    return;
  }
  for (const std::unique_ptr<IDocumentOutput>& output : m_outputs)
    if (output) output->AfterRecord();
  m_eStepState = EStepState::eIdle;
}

void CSorvaleDoc::UpdateStepProgress() {
  if (m_nDataLength <= 0) {
    m_nProgress = 100;
    return;
  }
  const double percent = double(m_nPosition - m_nDataStart) * 100.0 / double(m_nDataLength);
  m_nProgress = static_cast<int16_t>(std::clamp(percent, 0.0, 100.0));
}

void CSorvaleDoc::DispatchRecord(const SRecordView& record) {
  switch (record.Type()) {
    case '5':
      return OnChannelRecord(record);
    case '7':
      OnBoardRecord(record);
      return;
    case '8':
      return OnMarkRecord(record);
    case 'E':
      return OnStreamRecord(record);
    default:
      return;  // every other type is skipped
  }
}

void CSorvaleDoc::OnChannelRecord(const SRecordView& record) {
  const int16_t id = record.I16(4);
  const SMapWords words{record.data + 6, (record.length - 6) / 2};
  for (int b = 0; b < m_pBoards->GetBoardCount(); ++b) {
    if (AChannel* channel = m_pBoards->GetBoard(b)->FindChannel(id)) ++channel->m_nBlockCount;
  }
  if (TracksTimeRange()) TrackTimeRange(id, static_cast<int32_t>(words.count), words.bytes);
  if (m_bScanning) {
    m_pBoards->ScanChannelBlock(id, words, m_aChannelTable);
    return;
  }
  const SItemCounts before = ItemCounts();
  m_pBoards->OnChannelBlock(BlockOutputs(), id, words, static_cast<int8_t>(record.SubByte()));
  NoteBlockLoss(before);
  if (TextFailed()) ReportDiskFull();
  if (OutputEndsData()) m_nPosition = INT64_MAX;  // ends the data
}

bool CSorvaleDoc::OutputEndsData() const {
  for (const std::unique_ptr<IDocumentOutput>& output : m_outputs)
    if (output && output->EndsData()) return true;
  return false;
}

SBlockOutputs CSorvaleDoc::BlockOutputs(bool boardBlock) const {
  SBlockOutputs out;
  for (const std::unique_ptr<IDocumentOutput>& output : m_outputs)
    if (output) output->AddBlockTargets(out, boardBlock);
  // Board blocks reach only the channel of a sequential MATLAB pass; channel
  // records reach every channel.
  out.channelFilter = -1;
  if (boardBlock && m_nSequentialIndex != -1 && m_pSequentialChannel) {
    out.channelFilter = m_pSequentialChannel->m_nNumber;
  }
  return out;
}

void CSorvaleDoc::ReportDiskFull() {
  // The conversion stops here: what it wrote is no output, and nothing of it
  // reaches the outputs' names (a file of that name from before stays).
  if (CTextOutput* text = FindOutput<CTextOutput>()) text->Abandon();
  m_eDataLoss = EDataLoss::eNone;
  m_bBatchBusy = false;
  PostBatchResult(eBatchError);
  if (m_bConverting) {
    if (BatchMode()) {
      Log("Error in the output file (disk is full", m_sOutputPath);
      m_bConverting = false;
      m_bScanning = false;
      m_eStepState = EStepState::eStoppedInBatch;  // the batch moves on and closes this document
      return;
    }
    GetShell().Prompt(m_sOutputPath, kDiskFull, EPromptKind::eInfo, eAnswerOk);
    Log(kDiskFull, m_sOutputPath);
  }
  m_bConverting = false;
  m_bScanning = false;
  m_eStepState = EStepState::eIdle;
}

void CSorvaleDoc::ScanBoardBlock(int16_t board, const SMapWords& items) {
  // The time range rides on the scan's walk of the block. A block the two
  // walks read apart is walked again for it: the scan's walk stopped telling
  // the hook where they parted, and the items before count twice, which
  // changes no range (the rates are those of the block both times).
  STimeRangeHook hook(*this);
  m_pBoards->ScanDataBlock(board, items, m_aChannelTable, &hook);
  if (!hook.sameAsConverting) TrackBoardBlockTimes(static_cast<int32_t>(items.count), items.bytes, board);
}

bool CSorvaleDoc::OnBoardRecord(const SRecordView& record) {
  const int16_t board = record.I16(4);
  const SMapWords items{record.data + 6, (record.length - 6) / 2};
  if (m_bScanning) {
    ScanBoardBlock(board, items);
  } else {
    // The time range rides on the conversion's own walk of the block.
    STimeRangeHook hook(*this);
    const SItemCounts before = ItemCounts();
    m_pBoards->OnDataBlock(BlockOutputs(true), board, items, TracksTimeRange() ? &hook : nullptr);
    NoteBlockLoss(before);
  }
  if (TextFailed()) {
    ReportDiskFull();
    return false;
  }
  // An output that cannot write (a matrix) ends the data; its end reports the failure.
  if (OutputEndsData()) m_nPosition = INT64_MAX;
  return true;
}

void CSorvaleDoc::OnMarkRecord(const SRecordView& record) {
  const uint32_t lastTimeStamp = m_pBoards->Context().lastTimeStamp;
  for (const std::unique_ptr<IDocumentOutput>& output : m_outputs)
    if (output) output->AddMarkRecord(record, lastTimeStamp);
}

void CSorvaleDoc::OnStreamRecord(const SRecordView& record) {
  CTextOutput* text = FindOutput<CTextOutput>();
  if (!(text && text->HasStream()) && (MatlabActive() || HasTextFile())) {
    text = &Output<CTextOutput>();
    text->OpenStream(MatlabActive() ? FindOutput<CMatlabOutput>()->Path() : std::string());
  }
  if (record.length <= 4) return;
  // The embedded record must lie wholly inside the map record.
  const uint32_t streamBytes = 2u * record.U16(8);
  if (record.length < 12 || streamBytes > record.length - 8) return;
  const uint32_t timeStamp = record.U32(4);
  const uint8_t* stream = record.data + 8;
  if (HasEngine()) FindOutput<CEngineOutput>()->PassStreamRecord(record);
  if (text && text->HasStream()) {
    std::vector<char> lines(kStreamTextBytes, '\0');
    if (GetMessageStrings(stream, timeStamp, lines.data(), static_cast<int32_t>(lines.size())) != 2) {
      text->PutStreamText(std::string_view(lines.data(), strnlen(lines.data(), lines.size())));
    }
  }
  if (MatlabActive()) {
    std::vector<double> values(kStreamValues, 0.0);
    SFieldNameArray names(kStreamNames, kStreamNameLength);
    if (GetMessageArray(stream, timeStamp, values.data(), kStreamValues, &names, kStreamNames) == 1 &&
        values[0] != 0.0) {
      FindOutput<CMatlabOutput>()->GroupStreamMessages(values.data(), kStreamValues, &names);
    }
  }
}

void CSorvaleDoc::OnCorruptedRecord(int64_t next) {
  if (!AskContinueCorrupted()) {
    m_nPosition = static_cast<int64_t>(double(m_nDataLength) * 102.0 / 100.0) + m_nDataStart + 1;
    return;
  }
  // The scan and every conversion go on at the next sound board block, as
  // every other reader of the data does (CMapRecordWalk): a damaged record's
  // length word cannot be trusted to lead to the next record.
  m_nPosition = next;
  if (m_bScanning) {
    m_pBoards->m_dExportEnd = m_pBoards->m_dExportStart;
    for (int b = 0; b < m_pBoards->GetBoardCount(); ++b) {
      const CBoard* board = m_pBoards->GetBoard(b);
      for (int c = 0; c < board->GetChannelCount(); ++c) {
        AChannel* channel = board->GetChannel(c);
        if (channel->m_dFirstTime < 0) continue;
        TraceWrite(FormatText("%s file corrupted after channel %s relative time %.3fsec", m_sSourcePath.c_str(),
                              channel->m_sName.c_str(), channel->m_dLatestTime - channel->m_dFirstTime));
        channel->m_bResumed = true;
      }
    }
  }
}

void CSorvaleDoc::OnResyncFailed() {
  static const char kMessage[] = "Error in the input file (the file is not closed or corrupted)";
  // The conversion is given up: whatever it wrote lacks the rest of the data.
  NoteDataLoss(EDataLoss::eStopped);
  // The writers stop here, in the families' order, each ending what it
  // wrote as at the end of the data; one that goes on with a pass or stage
  // of its own reports the loss there.
  std::string outcome;
  for (const std::unique_ptr<IDocumentOutput>& output : m_outputs) {
    if (output && !output->StopAtResyncFailure(kMessage, outcome)) {
      m_eStepState = EStepState::eIdle;  // the next pass or stage has started
      return;
    }
  }
  m_bBatchBusy = false;
  // Outputs without a name of the document's (matrix, WAVE files) gave
  // their own lines.
  if (m_bConverting) {
    if (BatchMode()) {
      if (!m_sOutputPath.empty()) Log(kMessage + outcome, m_sOutputPath);
      PostBatchResult(eBatchError);
      m_bConverting = false;
      m_eStepState = EStepState::eStoppedInBatch;
      return;
    }
    GetShell().Prompt(m_sOutputPath, kMessage, EPromptKind::eInfo, eAnswerOk);
    if (!m_sOutputPath.empty()) Log(kMessage + outcome, m_sOutputPath);
  }
  PostBatchResult(eBatchError);
  m_eDataLoss = EDataLoss::eNone;
  m_bConverting = false;
  m_bScanning = false;
  m_eStepState = EStepState::eIdle;
}

// ---- end of the data --------------------------------------------------------

void CSorvaleDoc::EndOfData() {
  const bool scanning = m_bScanning;
  m_nProgress = 100;
  UpdateProgress(100);
  // Every output ends, in the families' order; the report lines are those
  // of the last one that was writing.
  SOutputReport lines;
  bool hadStream = false, streamOk = true;
  for (const std::unique_ptr<IDocumentOutput>& output : m_outputs) {
    if (!output) continue;
    const bool wasWriting = output->IsActive();
    SOutputReport report;
    report.hadStream = hadStream;
    report.streamOk = streamOk;
    output->EndOfData(report);
    hadStream = report.hadStream;
    streamOk = report.streamOk;
    if (!wasWriting) continue;
    lines = report;
    if (report.goesOn) {
      m_eStepState = EStepState::eIdle;  // another pass has started
      return;
    }
  }
  if (scanning) EndOfScan();

  m_bScanning = false;
  EndSoundMode();
  m_bConverting = false;
  SetModifiedFlag(false);
  bool nextStage = false;
  for (const std::unique_ptr<IDocumentOutput>& output : m_outputs)
    if (output && output->StartNextStage()) nextStage = true;
  if (!nextStage) m_bBatchBusy = false;

  if (!scanning) {
    if (!lines.message1.empty() || !lines.name1.empty()) Log(lines.message1, lines.name1);
    if (hadStream && (!lines.message2.empty() || !lines.name2.empty())) Log(lines.message2, lines.name2);
  }
  // A stage that follows keeps the loss for its own report.
  bool keepsLoss = false;
  for (const std::unique_ptr<IDocumentOutput>& output : m_outputs)
    if (output && output->KeepsDataLoss()) keepsLoss = true;
  if (!keepsLoss) m_eDataLoss = EDataLoss::eNone;
  m_eStepState = EStepState::eIdle;
  StartNextConverterFormat();
}

void CSorvaleDoc::EndOfScan() {
  if (m_pBoards && m_pBoards->m_bFullScan) {
    m_dStartTime = m_pBoards->m_dRecordingStart;
    m_dEndTime = m_pBoards->m_dRecordingEnd;
    m_pBoards->m_dExportStart = m_dStartTime;
    m_pBoards->m_dExportEnd = m_dEndTime;
    m_nEraseRows = m_pBoards->m_nEraseCount;
  }
  if (m_pBoards) {
    for (int b = 0; b < m_pBoards->GetBoardCount(); ++b) {
      const CBoard* board = m_pBoards->GetBoard(b);
      for (int c = 0; c < board->GetChannelCount(); ++c) {
        const AChannel* channel = board->GetChannel(c);
        if (channel->m_dFirstTime < 0) continue;
        TraceWrite(FormatText("%s:%d,%s - time: %.3f - %.3f (%.3fsec)", m_sSourcePath.c_str(), channel->m_nNumber,
                              channel->m_sName.c_str(), channel->m_dFirstTime, channel->m_dLastTime,
                              channel->m_dLastTime - channel->m_dFirstTime));
      }
    }
  }
  m_bScanDone = true;
  m_bScanned = true;
  m_nRangeScannedTo = m_nPosition;
  if (BatchMode()) {
    ApplyBatchPinLists();
    PostBatchResult(eBatchScanDone);
  }
}
