// The conversion step: one record per call, dispatched by type, and what
// the outputs do when the data section ends.

#include <algorithm>
#include <cinttypes>
#include <cstring>
#include <utility>

#include "app/OutputFormats.h"
#include "app/SorvaleDoc.h"
#include "app/SorvaleMessages.h"
#include "platform/FormatText.h"
#include "platform/ShellServices.h"
#include "platform/window/DocManager.h"
#include "platform/window/EventLoop.h"
#include "recording/MapRecordWalk.h"
#include "recording/TraceFile.h"
#include "velloc/Velloc.h"

namespace {

constexpr size_t kStreamTextBytes = 10240;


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

// Results reach the main frame only for steps a batch started (the run
// takes the first of each); its menu batch acts on them, the command-line
// batch reads the last one for the program's exit status.
void CSorvaleDoc::PostResult(int result) {
  const WindowHandle frame = m_pHost ? m_pHost->GetMainFrameWindow() : kNoWindow;
  if (m_pLoop && frame != kNoWindow)
    m_pLoop->PostMessage(frame, WM_BATCH_STEP_DONE, result, static_cast<intptr_t>(GetSerial()));
}

CSorvaleDoc::SItemCounts CSorvaleDoc::ItemCounts() const {
  const SRecordingContext& context = m_pBoards->Context();
  return {context.undecodedItems, context.itemsOutsideSpan, context.itemsColliding};
}

void CSorvaleDoc::NoteBlockLoss(const SItemCounts& before) {
  const SItemCounts now = ItemCounts();
  if (now.undecoded != before.undecoded) m_run.NoteLoss(EDataLoss::eUndecoded);
  if (now.colliding != before.colliding) m_run.NoteLoss(EDataLoss::eCollision);
  if (now.outside != before.outside) m_run.NoteLoss(EDataLoss::eOutsideSpan);
}

int CSorvaleDoc::AskContinueCorrupted() {
  // A conversion (not the scan) loses what the damage holds: the records
  // skipped, or everything after them when it stops there.
  auto noteLoss = [this](EDataLoss loss) { m_run.NoteLoss(loss); };
  if (m_bContinueCorrupted) {
    noteLoss(EDataLoss::eSkipped);
    return 1;
  }
  if (Unattended()) {
    // Nobody answers in a batch: say so once and read on past the damage, as
    // every other reader does, so that only the damaged records are lost.
    // During the scan there is no output yet: the line names the source.
    Log("The input file is corrupted", m_run.OutputPath().empty() ? m_sSourcePath : m_run.OutputPath());
    m_bContinueCorrupted = true;
    noteLoss(EDataLoss::eSkipped);
    return 1;
  }
  // A user is offered No; a run without a user reads on past the damage.
  if (GetShell().PromptWithDefault(m_sSourcePath, "The input file is corrupted.\nDo you wish to continue?",
                                   EPromptKind::eYesNo, eAnswerYes, eAnswerNo) == eAnswerYes) {
    m_bContinueCorrupted = true;
  }
  noteLoss(m_bContinueCorrupted ? EDataLoss::eSkipped : EDataLoss::eStopped);
  return m_bContinueCorrupted;
}

std::string CSorvaleDoc::DataLossNote() const {
  if (m_run.DataLoss() == EDataLoss::eNone) return {};
  const EFileCause readError = m_pRecordFile ? m_pRecordFile->LastReadError() : eCauseNone;
  return " - incomplete: " + DataLossCause(m_run.DataLoss(), readError);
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

void CSorvaleDoc::StartNextRequest() {
  if (!m_pQueue || !GetFrame()) return;
  while (std::optional<SConversionRequest> request = m_pQueue->NextRequest())
    if (Convert(*request)) return;
  std::exchange(m_pQueue, nullptr)->ListDone();
  if (m_bCloseWhenListDone) m_run.RequestClose();
}

// ---- the step ---------------------------------------------------------------

void CSorvaleDoc::ConvertNextRecord() {
  if (!m_run.EnterStep()) return;
  if (m_run.IsCloseRequested()) {
    CloseAfterConversion();
    return;  // the window is closing: the request stays
  }
  // An output that takes the step itself: the step is ended first.
  for (const std::unique_ptr<IDocumentOutput>& output : m_outputs) {
    if (!output || !output->TakesOwnSteps()) continue;
    m_run.EndStep();
    m_run.SettleOwnStep(output->TakeStep());
    return;
  }
  if (!m_pRecordFile || !(m_run.IsScanning() || (m_run.RecordsFlow() && AnyOutput()))) {
    m_run.EndStep();
    return;
  }

  // The data section by the rules every reader of it follows (ReadDataStep).
  const int64_t position = m_run.Position();
  const SDataStep step = ReadDataStep(*m_pRecordFile, position, m_pBoards.get(), m_bClosedRecording, m_stepRecord);
  // After damage: the next sound board block, none when the damage reaches the end of the data.
  const int64_t goOnAt = step.next > position ? step.next : 0;
  switch (step.kind) {
    case EDataStep::eRecord:
      if (step.record.Type() == '7' && !m_pBoards->OldBlocks().NoteBoardBlock(*m_pBoards, step.record))
        m_run.NoteLoss(EDataLoss::eUntimed);
      m_run.MoveTo(step.next);
      DispatchRecord(step.record);
      break;
    case EDataStep::eSteppedOver:
      if (step.loss != EDataLoss::eNone) PassOverOldBlocks(position, step.next, {});
      m_run.MoveTo(step.next);
      m_run.NoteLoss(step.loss);
      break;
    case EDataStep::eRecordBeforeDamage:
      // What makes sense of a damaged record is read; the damage after it is met then.
      m_run.MoveTo(step.record.offset + step.record.length);
      DispatchRecord(step.record);
      if (goOnAt > 0) PassOverOldBlocks(position, goOnAt, step.record);
      if (m_run.IsStepping()) OnCorruptedRecord(goOnAt);
      break;
    case EDataStep::eDamaged:
      if (goOnAt > 0) PassOverOldBlocks(position, goOnAt, {});
      OnCorruptedRecord(goOnAt);
      break;
    case EDataStep::eEnd:
      m_run.NoteLoss(step.loss);
      EndOfData();
      break;
  }
  // The record ended the step (end of the data, a stopped output), or
  // stopped the run in the menu batch: the document waits to be closed.
  if (!m_run.IsStepping()) return;
  UpdateStepProgress();
  for (const std::unique_ptr<IDocumentOutput>& output : m_outputs)
    if (output) output->AfterRecord();
  if (OutputEndsData()) m_run.EndData();
  m_run.EndStep();
}

void CSorvaleDoc::UpdateStepProgress() {
  if (m_run.DataLength() <= 0) {
    m_run.ReportProgress(100);
    return;
  }
  const double percent = double(m_run.Position() - m_nDataStart) * 100.0 / double(m_run.DataLength());
  m_run.ReportProgress(static_cast<int16_t>(std::clamp(percent, 0.0, 100.0)));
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
  const bool tracks = TracksTimeRange();
  const bool scanning = m_run.IsScanning();
  const SItemCounts before = ItemCounts();
  if (scanning) {
    m_pBoards->ScanChannelBlock(id, words, m_aChannelTable);
  } else {
    m_pBoards->OnChannelBlock(BlockOutputs(), id, words, static_cast<int8_t>(record.SubByte()));
    NoteBlockLoss(before);
  }
  // The range counts the item only when the readers keep it.
  if (tracks && ItemCounts() == before) TrackTimeRange(id, static_cast<int32_t>(words.count), words.bytes);
  if (scanning) return;
  if (OutputStopsAtDiskFull()) ReportDiskFull();
  if (OutputEndsData()) m_run.EndData();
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
  if (boardBlock && m_run.SequentialIndex() != -1 && m_run.SequentialChannel()) {
    out.channelFilter = m_run.SequentialChannel()->m_nNumber;
  }
  return out;
}

void CSorvaleDoc::ReportDiskFull() {
  // The conversion stops here: what it wrote is no output, and nothing of it
  // reaches the outputs' names (a file of that name from before stays).
  EFileCause cause = eCauseNone;
  for (const std::unique_ptr<IDocumentOutput>& output : m_outputs) {
    if (!output || !output->StopsAtDiskFull()) continue;
    if (cause == eCauseNone) cause = output->WriteFailure();
    output->Abandon();
  }
  m_stream.Abandon();
  const std::string message = OutputFileError(cause);
  m_run.ForgetDataLoss();
  m_run.EndBatchItem();
  m_run.EndWithResult(eBatchError);
  const std::string& output = m_run.OutputPath();
  if (m_run.IsConverting()) {
    if (BatchMode()) {
      // The batch's line has no closing parenthesis.
      Log(message.substr(0, message.size() - 1), output);
      m_run.GiveUp();
      m_run.StopInBatch();  // the batch moves on and closes this document
      m_run.End();
      return;
    }
    // A job of many files goes on: the failure is its file's report line.
    if (!Unattended()) GetShell().Prompt(output, message, EPromptKind::eInfo, eAnswerOk);
    Log(message, output);
  }
  m_run.GiveUp();
  m_run.EndStep();
  m_run.End();
}

void CSorvaleDoc::ScanBoardBlock(int16_t board, const SMapWords& items) {
  // The time range rides on the scan's walk of the block.
  STimeRangeHook hook(*this);
  m_pBoards->ScanDataBlock(board, items, m_aChannelTable, &hook);
}

bool CSorvaleDoc::OnBoardRecord(const SRecordView& record) {
  const int16_t board = record.I16(4);
  const SMapWords items{record.data + 6, (record.length - 6) / 2};
  if (m_run.IsScanning()) {
    ScanBoardBlock(board, items);
  } else {
    // The time range rides on the conversion's own walk of the block.
    STimeRangeHook hook(*this);
    const SItemCounts before = ItemCounts();
    m_pBoards->OnDataBlock(BlockOutputs(true), board, items, TracksTimeRange() ? &hook : nullptr);
    NoteBlockLoss(before);
  }
  if (OutputStopsAtDiskFull()) {
    ReportDiskFull();
    return false;
  }
  // An output that cannot write (a matrix) ends the data; its end reports the failure.
  if (OutputEndsData()) m_run.EndData();
  return true;
}

void CSorvaleDoc::OnMarkRecord(const SRecordView& record) {
  const uint32_t lastTimeStamp = m_pBoards->Context().lastTimeStamp;
  const bool textTakesMarks = IsWriting(EOutputFamily::eText);
  for (size_t family = 0; family < m_outputs.size(); ++family) {
    if (!m_outputs[family]) continue;
    if (textTakesMarks && static_cast<EOutputFamily>(family) == EOutputFamily::eMatlab) continue;
    m_outputs[family]->AddMarkRecord(record, lastTimeStamp);
  }
}

void CSorvaleDoc::OnStreamRecord(const SRecordView& record) {
  // The stream file opens at the first stream record an output that writes
  // names it for.
  if (!m_stream.IsStarted()) {
    std::string base;
    bool named = false;
    for (const std::unique_ptr<IDocumentOutput>& output : m_outputs)
      if (output && output->NamesStreamFile(base)) named = true;
    if (named) {
      // Its name may be another output's of the run, or a file the run reads.
      const std::string path = StreamFilePathOf(base);
      const std::string refusal =
          path.empty() ? std::string() : Outputs()->Claim(path, {m_sSourcePath, kStreamFileOutput});
      if (refusal.empty())
        m_stream.Open(base);
      else
        m_stream.Refuse(base, refusal);
    }
  }
  if (record.length <= 4) return;
  // The embedded record must lie wholly inside the map record.
  const uint32_t streamBytes = 2u * record.U16(8);
  if (record.length < 12 || streamBytes > record.length - 8) return;
  const uint32_t timeStamp = record.U32(4);
  const uint8_t* stream = record.data + 8;
  if (TracksTimeRange()) TrackStreamRecord(timeStamp);
  if (m_stream.IsOpen()) {
    std::vector<char> lines(kStreamTextBytes, '\0');
    if (GetMessageStrings(stream, timeStamp, lines.data(), static_cast<int32_t>(lines.size())) != 2) {
      m_stream.Put(std::string_view(lines.data(), strnlen(lines.data(), lines.size())));
    }
  }
  for (const std::unique_ptr<IDocumentOutput>& output : m_outputs)
    if (output) output->AddStreamRecord(record, timeStamp, stream);
}

void CSorvaleDoc::PassOverOldBlocks(int64_t from, int64_t to, const SRecordView& read) {
  if (m_pBoards && !m_pBoards->OldBlocks().PassOver(*m_pBoards, *m_pRecordFile, from, to, read))
    m_run.NoteLoss(EDataLoss::eUntimed);
}

void CSorvaleDoc::OnCorruptedRecord(int64_t next) {
  // Stopped at the damage, or no sound board block after it (the damage
  // reaches the end of the data, as every other reader finds): the data end
  // there, and everything read before the damage is kept. The loss is the
  // answer's (AskContinueCorrupted).
  if (!AskContinueCorrupted() || next <= 0) {
    m_run.MoveTo(static_cast<int64_t>(double(m_run.DataLength()) * 102.0 / 100.0) + m_nDataStart + 1);
    return;
  }
  // The scan and every conversion go on at the next sound board block, as
  // every other reader of the data does (CMapRecordWalk): a damaged record's
  // length word cannot be trusted to lead to the next record.
  m_run.MoveTo(next);
  if (m_run.IsScanning()) {
    m_pBoards->m_dExportEnd = m_pBoards->m_dExportStart;
    for (int b = 0; b < m_pBoards->GetBoardCount(); ++b) {
      CBoard* board = m_pBoards->GetBoard(b);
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

// ---- end of the data --------------------------------------------------------

void CSorvaleDoc::EndOfData() {
  const bool scanning = m_run.IsScanning();
  m_run.ReportProgress(100);
  UpdateProgress(100);
  // The stream file ends with the data; the outputs report it.
  const bool hadStream = m_stream.IsStarted();
  const std::string streamRefusal = hadStream ? m_stream.Refusal() : std::string();
  const EFileCause streamFailure = m_stream.Close();
  // Every output ends, in the families' order; the report lines are those
  // of the last one that was writing.
  SOutputReport lines;
  for (const std::unique_ptr<IDocumentOutput>& output : m_outputs) {
    if (!output) continue;
    const bool wasWriting = output->IsActive();
    SOutputReport report;
    report.hadStream = hadStream;
    report.streamOk = TookItsName(streamFailure);
    report.streamFailure = streamFailure;
    report.streamRefusal = streamRefusal;
    output->EndOfData(report);
    if (report.result) m_run.EndWithResult(report.result);
    if (!wasWriting) continue;
    lines = report;
    if (report.goesOn) {
      m_run.EndStep();  // another pass has started
      return;
    }
  }
  // Nothing of the run is left to hand on.
  m_run.HoldRecords();
  if (scanning) EndOfScan();

  m_run.EndScan();
  m_run.EndSound();
  m_run.StopConverting();
  SetModifiedFlag(false);
  // A stage that follows ends the run itself; one that could not start said why.
  bool nextStage = false;
  for (const std::unique_ptr<IDocumentOutput>& output : m_outputs) {
    if (!output) continue;
    const SRunOutcome stage = output->StartNextStage();
    if (stage.GoesOn()) nextStage = true;
    if (stage.result) m_run.EndWithResult(stage.result);
  }
  if (!nextStage) m_run.EndBatchItem();

  if (!scanning) {
    if (!lines.message1.empty() || !lines.name1.empty()) Log(lines.message1, lines.name1);
    if (lines.hadStream && (!lines.message2.empty() || !lines.name2.empty())) Log(lines.message2, lines.name2);
  }
  // A stage that follows keeps the loss for its own report.
  bool keepsLoss = false;
  for (const std::unique_ptr<IDocumentOutput>& output : m_outputs)
    if (output && output->KeepsDataLoss()) keepsLoss = true;
  if (!keepsLoss) m_run.ForgetDataLoss();
  m_run.EndStep();
  if (!nextStage) m_run.End();
}

void CSorvaleDoc::EndOfScan() {
  if (m_pBoards && m_pBoards->m_bFullScan) {
    m_header.startTime = m_pBoards->m_dRecordingStart;
    m_header.endTime = m_pBoards->m_dRecordingEnd;
    m_pBoards->m_dExportStart = m_header.startTime;
    m_pBoards->m_dExportEnd = m_header.endTime;
    m_header.eraseRows = m_pBoards->m_nEraseCount;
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
  m_nRangeScannedTo = m_run.Position();
  if (BatchMode()) {
    ApplyBatchPinLists();
    m_run.EndWithResult(eBatchScanDone);
  }
}
