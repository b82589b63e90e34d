#include "app/outputs/TextOutput.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdlib>

#include "app/SorvaleMessages.h"
#include "app/outputs/AskUser.h"
#include "app/outputs/CommandGroups.h"
#include "app/outputs/OutputRun.h"
#include "app/outputs/RecordingPass.h"
#include "app/outputs/RecordingView.h"
#include "app/outputs/RunServices.h"
#include "app/outputs/StreamFile.h"
#include "dialogs/CreateOptions.h"
#include "platform/FileChecks.h"
#include "platform/LeBytes.h"
#include "platform/Paths.h"
#include "platform/TextWriter.h"
#include "recording/BlockOutputs.h"
#include "recording/Board.h"
#include "recording/Channel.h"
#include "recording/MatrixFile.h"
#include "recording/RecordFile.h"
#include "recording/SetBoards.h"

namespace {

// Steps that retry opening the text file before the conversion gives up.
constexpr int kTextOpenRetries = 100;
constexpr size_t kSoundHeaderBytes = 44;
// The outputs of a recording this family writes, as the run's register knows them.
constexpr const char* kTextOutput = "text";
constexpr const char* kSoundOutput = "sound";

}  // namespace

const SOutputFamily kTextFamily{CTextOutput::kFamily, &MakeOutput<CTextOutput>};

CTextOutput::CTextOutput(const SOutputContext& context) : CContextOutput(context) {}

CTextOutput::~CTextOutput() = default;

SRunOutcome CTextOutput::Start(EOutputFormat, EOutputStart start) {
  if (!m_recording.RecordFile()) return RunDeclined();
  // In the menu batch and "Convert all" every start is a step of the batch.
  if (start == EOutputStart::eMenuBatch || m_services.InBatchMode() || m_services.Request().convertingAll)
    return Begin(EOutputStart::eMenuBatch);
  return Begin(start == EOutputStart::eCommandLineBatch ? start : EOutputStart::eMenu);
}

SRunOutcome CTextOutput::RunCommand(EOutputCommand command) {
  return command == EOutputCommand::eSaveAsSound ? SaveAsSound() : RunDeclined();
}

void CTextOutput::AddBlockTargets(SBlockOutputs& out, bool) const { out.text = m_pText.get(); }

SRunOutcome CTextOutput::TakeStep() {
  // A retry of the text file's opening, as a step of the batch.
  return Begin(EOutputStart::eMenuBatch);
}

bool CTextOutput::HasFailed() const { return m_pText && m_pText->Failed(); }

void CTextOutput::AddMark(int16_t id, int32_t timeStamp) {
  if (m_pText && !m_run.IsSound()) m_pText->Printf("Mark\t%d\t%" PRId32 "\n", id, timeStamp);
}

void CTextOutput::AddMarkRecord(const SRecordView& record, uint32_t lastTimeStamp) {
  if (IsActive()) AddMark(record.I16(4), static_cast<int32_t>(lastTimeStamp));
}

bool CTextOutput::NamesStreamFile(std::string& base) const {
  if (!IsActive()) return false;
  base = m_run.OutputPath();
  return true;
}

void CTextOutput::Abandon() {
  if (m_pText) m_pText->Abandon();
  m_pText.reset();
}

bool CTextOutput::IsBusy() const { return IsActive() && m_run.RecordsFlow(); }

void CTextOutput::EndOfData(SOutputReport& report) {
  const bool hadText = m_pText != nullptr;
  const bool sound = m_run.IsSound();
  const EFileCause text = sound ? FinishSound() : CloseText();
  const bool textOk = TookItsName(text);
  if (!hadText) return;
  // A text or stream file that could not be written completely is a
  // failure, named with its cause; its writer never gave it the output's name.
  const std::string loss = m_services.DataLossNote();
  report.message1 =
      OutputEndMessage(textOk, sound ? "Sound" : "Usual text", NamingNote(text, loss), OutputFileError(text));
  report.name1 = m_run.OutputPath();
  // The stream file lacks what the text lacks.
  report.message2 = !report.streamOk ? StreamFileError(report)
                    : sound          ? ""
                                     : StreamFileMessage(NamingNote(report.streamFailure, loss));
  report.name2 = m_services.StreamFile().Path();
  report.result = text == eCauseNone && report.streamFailure == eCauseNone ? eBatchTextDone : eBatchError;
  if (textOk && !sound && !report.hadStream)
    SettleEarlierStreamFile(m_run.OutputPath(), !m_ask.Unattended() && !m_services.Request().convertingAll, m_ask,
                            report);
}

std::string CTextOutput::StatusText(EStatusPane pane) const {
  if (pane != EStatusPane::eState || m_run.OutputPath().empty() || !IsActive()) return {};
  return FileNameOfPath(m_run.OutputPath());
}

bool CTextOutput::BlocksCommand(uint32_t id) const {
  const ECommandGroup group = CommandGroup(id);
  return (group == ECommandGroup::eTextLike || group == ECommandGroup::eEngineLike) && m_run.RecordsFlow() &&
         IsActive();
}

std::string CTextOutput::CloseQuestion() const {
  return IsActive() ? "Creating txt file from " + m_recording.SourcePath() : std::string();
}

// The names the text matrix header gives, so that both headers of a
// recording name its one weekday.
const char* CTextOutput::DayName(uint16_t weekday) { return MatrixWeekdayName(weekday); }

EFileCause CTextOutput::CloseText() {
  if (!m_pText) return eCauseNone;
  const EFileCause cause = m_pText->Close();
  m_pText.reset();
  return cause;
}

EFileCause CTextOutput::WriteFailure() const { return m_pText ? m_pText->Failure() : eCauseNone; }

TRunCheck CTextOutput::CheckEndMark(bool batchMode) {
  return m_start.CheckEndMark(m_run.OutputPath(), batchMode, false, [this] { m_services.CloseUnreported(); });
}

SRunOutcome CTextOutput::Begin(EOutputStart kind) {
  // A retry of the opening goes on with the batch step and the answer it had.
  const bool retry = m_bRetry && kind == EOutputStart::eMenuBatch;
  m_start.Begin(retry ? EOutputStart::eMenu : kind);
  if (!retry) m_nRetries = 0;
  m_pass.ClearChannelMarks();
  switch (kind) {
    case EOutputStart::eCommandLineBatch:
      m_start.BatchTarget(EOutputFormat::eText);
      m_start.ToDataStart(false);
      if (TRunCheck end = m_start.CheckTarget(m_run.OutputPath(), kTextOutput, true)) return *end;
      if (TRunCheck end = CheckEndMark(false)) return *end;
      break;
    case EOutputStart::eMenuBatch:
      // The target is the one the batch named.
      m_start.ToDataStart();
      if (TRunCheck end = m_start.ClaimTarget(m_run.OutputPath(), kTextOutput, !m_services.InBatchMode(),
                                              m_services.InBatchMode() ? eBatchError : 0))
        return *end;
      if (!retry) {
        if (TRunCheck end = CheckEndMark(m_services.InBatchMode())) return *end;
      }
      break;
    default:
      if (!m_start.ChooseTarget("Ostrel txt file Save As", "Txt Ostrel Files (*.txt)|*.txt|All Files (*.*)|*.*||",
                                EOutputFormat::eText))
        return RunEnded();
      m_start.ToDataStart();
      if (TRunCheck end = CheckEndMark(false)) return *end;
      if (TRunCheck end = m_start.CheckTarget(m_run.OutputPath(), kTextOutput, true)) return *end;
      break;
  }
  return Open();
}

SRunOutcome CTextOutput::Open() {
  auto text = std::make_unique<CTextWriter>();
  const EFileCause opened = text->Create(m_run.OutputPath());
  if (opened == eCauseNone) m_pText = std::move(text);
  if (!m_pText) {
    if (++m_nRetries < kTextOpenRetries) {
      m_bRetry = true;  // the next step tries again
      return RunGoesOn();
    }
    // Still not writable: the conversion fails instead of retrying for ever.
    m_bRetry = false;
    m_nRetries = 0;
    // The probe finds the cause, or the open's own is named.
    if (m_start.TestCreatePath(m_run.OutputPath(), kTextOutput)) m_start.NoteCreateFailure(opened);
    m_start.ReportCannotCreate(m_run.OutputPath(), !m_services.InBatchMode());
    return m_start.GiveUp();
  }
  m_start.BeginPass();
  m_pass.MarkModified(true);
  m_bRetry = false;
  m_nRetries = 0;
  m_services.StreamFile().Restart();
  if (m_services.Settings().exports.matlabCompatibleText) m_pText->PutChar('%');
  // "%0.2d": the 0 flag is ignored with a precision, so "%.2d" prints the same.
  const SRecordingHeader& header = m_recording.Header();
  m_pText->Printf("%s %s %.2d/%.2d/%.2d    %.2d:%.2d:%.2d\n", m_recording.SourcePath().c_str(), DayName(header.weekday),
                  header.date[0], header.date[1], header.Year(), header.time[0], header.time[1], header.time[2]);
  m_recording.Boards()->WriteInfoLines(m_pText.get());
  m_run.Write();
  return RunGoesOn();
}

// ---- sound ------------------------------------------------------------------

int CTextOutput::NearestSoundRate(int rateHz) {
  static const int kRates[] = {8000, 11025, 22050, 32000, 44100, 48000};
  if (rateHz <= 0) return 44100;
  int best = kRates[0];
  for (int rate : kRates) {
    // Equally near: the higher rate.
    if (std::abs(rate - rateHz) <= std::abs(best - rateHz)) best = rate;
  }
  return best;
}

SRunOutcome CTextOutput::SaveAsSound() {
  if (!m_recording.RecordFile() || !m_recording.Boards()) return RunDeclined();
  const std::optional<std::string> target = m_ask.RunSoundDialog();
  if (!target) return RunDeclined();
  m_start.Begin(EOutputStart::eMenu);
  m_start.ToDataStart();
  // The target names the question and the report from here on.
  m_start.NameTarget(*target);
  const std::string endMark = m_start.EndMarkProblem();
  if (!endMark.empty()) {
    if (m_services.InBatchMode() ||
        m_ask.Prompt(m_run.OutputPath(), endMark + ".\nContinue?", EPromptKind::eYesNo, eAnswerNo) != eAnswerYes) {
      m_services.Log(endMark, m_run.OutputPath());
      return RunEnded();
    }
  }
  m_start.BeginPass(false);
  if (TRunCheck end = m_start.CheckTarget(m_run.OutputPath(), kSoundOutput, true)) return *end;
  StartSound();
  if (!m_pText) {
    m_services.Log("Can't create file", m_run.OutputPath());
    return RunEnded();
  }
  m_run.Write(EWriting::eSound);
  return RunGoesOn();
}

void CTextOutput::StartSound() {
  const CSetBoards& boards = *m_recording.Boards();
  int rateHz = 0;
  for (int b = 0; b < boards.GetBoardCount(); ++b) {
    const CBoard* board = boards.GetBoard(b);
    for (int c = 0; c < board->GetChannelCount(); ++c) {
      const auto* analog = dynamic_cast<const AChanAnalog*>(board->GetChannel(c));
      if (analog && analog->m_nAnalog && analog->m_bDumpRaw) {
        rateHz = static_cast<int>(std::lround(double(analog->m_fRate) * 1000.0));
        break;  // the first marked channel of a board; a later board overrides
      }
    }
  }
  const uint32_t rate = static_cast<uint32_t>(NearestSoundRate(rateHz));
  m_pText = CreateTextWriter(m_run.OutputPath());
  if (!m_pText) return;
  le::Writer header;
  header.Raw("RIFF", 4).U32(50).Raw("WAVE", 4).Raw("fmt ", 4).U32(16).U16(1).U16(1).U32(rate).U32(rate * 2);
  header.U16(2).U16(16).Raw("data", 4).U32(0);
  m_pText->Put(header.Bytes().data(), header.Size());
  m_pass.MarkModified(true);
  m_pass.RewindRecording();
  m_pass.SetSoundMode(true);
  m_services.StreamFile().ForgetName();
}

EFileCause CTextOutput::FinishSound() {
  EFileCause cause = eCauseNone;
  if (m_pText) {
    const uint64_t size = m_pText->Size();
    if (size >= kSoundHeaderBytes) {
      uint8_t field[4];
      le::PutU32(field, 0, static_cast<uint32_t>(size - 8));
      m_pText->Overwrite(4, field, 4);
      le::PutU32(field, 0, static_cast<uint32_t>(size - kSoundHeaderBytes));
      m_pText->Overwrite(40, field, 4);
    }
    cause = m_pText->Close();
    // A file shorter than its header was not written whole.
    if (cause == eCauseNone && size < kSoundHeaderBytes) cause = eCauseGeneric;
    m_pText.reset();
  }
  m_pass.SetSoundMode(false);
  return cause;
}
