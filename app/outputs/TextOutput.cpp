#include "app/outputs/TextOutput.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdlib>

#include "app/SorvaleDocHost.h"
#include "app/SorvaleMessages.h"
#include "app/outputs/ConversionContext.h"
#include "app/outputs/ConversionStart.h"
#include "dialogs/SoundOptions.h"
#include "platform/FileChecks.h"
#include "platform/LeBytes.h"
#include "platform/Paths.h"
#include "platform/ShellGlobals.h"
#include "platform/ShellServices.h"
#include "platform/TextWriter.h"
#include "recording/BlockOutputs.h"
#include "recording/Board.h"
#include "recording/Channel.h"
#include "recording/ExportOptions.h"
#include "recording/RecordFile.h"
#include "recording/SetBoards.h"
#include "recording/TimeRange.h"

namespace {

// Steps that retry opening the text file before the conversion gives up.
constexpr int kTextOpenRetries = 100;
constexpr const char* kDiskFull = "Error in the output file (disk is full)";
constexpr size_t kSoundHeaderBytes = 44;

}  // namespace

const SOutputFamily kTextFamily{CTextOutput::kFamily, &MakeOutput<CTextOutput>};

CTextOutput::CTextOutput(IConversionContext& doc) : m_doc(doc) {}

CTextOutput::~CTextOutput() = default;

void CTextOutput::Start(EOutputFormat, EOutputStart start) {
  switch (start) {
    case EOutputStart::eMenuBatch:
      return StartForMenuBatch();
    case EOutputStart::eCommandLineBatch:
      return StartForLineBatch();
    default:
      return StartFromMenu();
  }
}

void CTextOutput::AddBlockTargets(SBlockOutputs& out, bool) const { out.text = m_pText.get(); }

bool CTextOutput::TakeStep() {
  if (!m_bRetry) return false;
  m_doc.EndStep();
  StartForMenuBatch();
  return true;
}

bool CTextOutput::HasFailed() const { return m_pText && m_pText->Failed(); }

void CTextOutput::AddMark(int16_t id, int32_t timeStamp) {
  if (m_pText && !m_bSound) m_pText->Printf("Mark\t%d\t%" PRId32 "\n", id, timeStamp);
}

void CTextOutput::AddMarkRecord(const SRecordView& record, uint32_t lastTimeStamp) {
  if (IsActive()) AddMark(record.I16(4), static_cast<int32_t>(lastTimeStamp));
}

void CTextOutput::PutStreamText(std::string_view text) {
  if (m_pStream) m_pStream->Put(text);
}

void CTextOutput::Abandon() {
  if (m_pText) m_pText->Abandon();
  m_pText.reset();
  if (m_pStream) m_pStream->Abandon();
  m_pStream.reset();
}

bool CTextOutput::IsBusy() const { return IsActive() && m_doc.OutputsReady(); }

void CTextOutput::EndOfData(SOutputReport& report) {
  const bool hadText = m_pText != nullptr;
  report.hadStream = HasStream();
  const bool textOk = m_bSound ? FinishSound() : CloseText();
  const bool streamOk = CloseStream();
  report.streamOk = streamOk;
  if (!hadText) return;
  // A text or stream file that could not be written completely is a
  // failure; its writer never gave it the output's name.
  const std::string loss = m_doc.DataLossNote();
  report.message1 = OutputEndMessage(textOk, m_bSound ? "Sound" : "Usual text", loss, kDiskFull);
  report.name1 = m_doc.GetOutputPath();
  // The stream file lacks what the text lacks.
  report.message2 = !streamOk ? kDiskFull : m_bSound ? "" : StreamFileMessage(loss);
  report.name2 = m_sStreamPath;
  m_doc.PostBatchResult(textOk && streamOk ? eBatchTextDone : eBatchError);
}

bool CTextOutput::StopAtResyncFailure(const char*, std::string& outcome) {
  // What was written ends as at the end of the data: the text (or sound)
  // file on the cause's line, the stream file on its own.
  const std::string loss = m_doc.DataLossNote();
  const bool hadText = m_pText != nullptr;
  const bool sound = m_bSound;
  if (m_bSound) m_doc.SetOutputsReady(false);
  const bool textOk = m_bSound ? EndSoundAtResyncFailure() : CloseText();
  if (HasStream()) {
    const bool streamOk = CloseStream();
    m_doc.Log(!streamOk ? kDiskFull : sound ? "" : StreamFileMessage(loss), m_sStreamPath);
  }
  if (hadText) outcome = "; " + OutputEndMessage(textOk, sound ? "Sound" : "Usual text", loss, kDiskFull);
  return true;
}

bool CTextOutput::EndSoundAtResyncFailure() {
  const bool ok = FinishSound();  // the boards leave sound mode
  m_bSound = false;
  return ok;
}

const char* CTextOutput::DayName(uint16_t weekday) {
  static const char* const kDays[7] = {"Sun ", "Mon ", "Tue ", "Wed ", "Thr ", "Fri ", "Sat "};
  return weekday < 7 ? kDays[weekday] : "??? ";
}

bool CTextOutput::CloseText() {
  if (!m_pText) return true;
  const bool ok = m_pText->Close() == eCauseNone;
  m_pText.reset();
  return ok;
}

bool CTextOutput::CloseStream() {
  if (!m_pStream) return true;
  const bool ok = m_pStream->Close() == eCauseNone;
  m_pStream.reset();
  return ok;
}

void CTextOutput::Forget() {
  CloseText();
  CloseStream();
}

void CTextOutput::OpenStream(const std::string& matPath) {
  // The .mat path names the stream file only while a MATLAB export runs.
  const std::string& base = matPath.size() > 3 ? matPath : m_doc.GetOutputPath();
  if (base.size() <= 3) return;
  m_sStreamPath = WithoutExtension(base) + "Stream.txt";
  m_pStream = CreateTextWriter(m_sStreamPath);
}

bool CTextOutput::CheckEndMark(bool batchMode) {
  return m_doc.Prologue().CheckEndMark(m_doc.GetOutputPath(), batchMode, false, [this] {
    Forget();
    m_doc.SetConverting(false);
    m_bSound = false;
  });
}

void CTextOutput::StartFromMenu() {
  m_doc.ClearChannelMarks();
  m_doc.ClearTextMatrixStage();
  m_doc.SetSequentialIndex(-1);
  m_nRetries = 0;
  if (g_bBatchRunning || m_doc.Request().convertingAll) {
    StartForMenuBatch();
    return;
  }
  if (!m_doc.RecordFile()) return;
  m_doc.SetOutputsReady(false);
  if (m_doc.Prologue().FromConverter()) {
    m_doc.SetOutputPath(m_doc.Prologue().ConverterTarget(EOutputFormat::eText));
  } else {
    const std::optional<std::string> chosen = m_doc.Prologue().ChooseOutputFile(
        "Ostrel txt file Save As", "Txt Ostrel Files (*.txt)|*.txt|All Files (*.*)|*.*||", EOutputFormat::eText);
    if (!chosen) return;
    m_doc.SetOutputPath(*chosen);
  }
  m_doc.Prologue().ToDataStart();
  // A converter job goes on with its next format when this one cannot be made.
  if (!CheckEndMark(false)) return m_doc.StartNextConverterFormat();
  m_doc.Prologue().BeginPass();
  if (!m_doc.Prologue().TestCreatePath(m_doc.GetOutputPath())) {
    GetShell().Prompt("Can't create file", m_doc.GetOutputPath(), EPromptKind::eInfo, eAnswerOk);
    m_doc.Log("Can't create file", m_doc.GetOutputPath());
    m_doc.SetConverting(false);
    return m_doc.StartNextConverterFormat();
  }
  BeginText();
}

void CTextOutput::StartForMenuBatch() {
  if (!m_doc.RecordFile()) return;
  if (!m_bRetry) {
    m_doc.BeginBatchStep();
    m_nRetries = 0;
  }
  m_doc.ClearChannelMarks();
  m_doc.SetSequentialIndex(-1);
  m_doc.ClearTextMatrixStage();
  m_doc.Prologue().ToDataStart();
  // A retry of the text file's opening has had its answer already.
  if (!m_bRetry && !CheckEndMark(m_doc.InBatchMode())) return;
  m_doc.Prologue().BeginPass();
  BeginText();
}

void CTextOutput::StartForLineBatch() {
  m_doc.ClearTextMatrixStage();
  m_doc.SetSequentialIndex(-1);
  if (g_bBatchRunning || m_doc.Request().convertingAll) {
    StartForMenuBatch();
    return;
  }
  if (!m_doc.RecordFile()) return;
  m_doc.BeginBatchStep();
  m_nRetries = 0;
  m_doc.SetOutputsReady(false);
  m_doc.SetBatchBusy(true);
  m_doc.SetOutputPath(OutputPathInFolder(m_doc.Prologue().BatchFolder(), m_doc.GetSourcePath(), EOutputFormat::eText));
  m_doc.Prologue().ToDataStart(false);
  auto cannotCreate = [this] {
    GetShell().Prompt("Can't create file", m_doc.GetOutputPath(), EPromptKind::eInfo, eAnswerOk);
    m_doc.Log(m_doc.Prologue().CannotCreateMessage(), m_doc.GetOutputPath());
    m_doc.SetBatchBusy(false);
  };
  if (!m_doc.Prologue().TestCreatePath(m_doc.GetOutputPath())) return cannotCreate();
  if (!CheckEndMark(false)) {
    m_doc.SetBatchBusy(false);
    return;
  }
  m_doc.Prologue().BeginPass();
  BeginText();
}

int CTextOutput::BeginText() {
  m_doc.SetSequentialIndex(-1);
  m_pText = CreateTextWriter(m_doc.GetOutputPath());
  if (!m_pText) {
    m_doc.SetConverting(false);
    if (++m_nRetries < kTextOpenRetries) {
      m_bRetry = true;  // the next step tries again
      return 0;
    }
    // Still not writable: the conversion fails instead of retrying for ever.
    m_bRetry = false;
    m_nRetries = 0;
    m_doc.SetBatchBusy(false);
    if (m_doc.InBatchMode()) {
      m_doc.Log("Can't create file", m_doc.GetOutputPath());
      m_doc.PostBatchResult(eBatchError);
    } else {
      GetShell().Prompt("Can't create file", m_doc.GetOutputPath(), EPromptKind::eInfo, eAnswerOk);
      m_doc.Log("Can't create file", m_doc.GetOutputPath());
    }
    return 0;
  }
  m_doc.MarkModified(true);
  m_bRetry = false;
  m_nRetries = 0;
  m_sStreamPath.clear();
  CloseStream();
  if (g_bMatlabCompatibleText) m_pText->PutChar('%');
  // "%0.2d": the 0 flag is ignored with a precision, so "%.2d" prints the same.
  m_pText->Printf("%s %s %.2d/%.2d/%.2d    %.2d:%.2d:%.2d\n", m_doc.GetSourcePath().c_str(), DayName(m_doc.Weekday()),
                  m_doc.RecordingDate()[0], m_doc.RecordingDate()[1],
                  m_doc.RecordingDate()[2] | (m_doc.RecordingDate()[3] << 8), m_doc.RecordingTime()[0],
                  m_doc.RecordingTime()[1], m_doc.RecordingTime()[2]);
  m_doc.Boards()->WriteInfoLines(m_pText.get());
  m_doc.SetOutputsReady(true);
  return 1;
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

void CTextOutput::SaveAsSound() {
  if (!m_doc.RecordFile() || !m_doc.Boards()) return;
  CDlgSoundData dialog(m_doc.Boards());
  if (!m_doc.Host() || !m_doc.Host()->RunSoundDialog(dialog) || !dialog.Ok()) return;
  m_doc.Prologue().ToDataStart();
  // The target names the question and the report from here on.
  m_doc.SetOutputPath(dialog.m_sTargetPath);
  const std::string endMark = m_doc.Prologue().EndMarkProblem();
  if (!endMark.empty()) {
    if (m_doc.InBatchMode() || GetShell().Prompt(m_doc.GetOutputPath(), endMark + ".\nContinue?", EPromptKind::eYesNo,
                                                 eAnswerNo) != eAnswerYes) {
      m_doc.SetConverting(false);
      m_doc.Log(endMark, m_doc.GetOutputPath());
      return;
    }
  }
  m_doc.Prologue().BeginPass(false);
  if (!m_doc.Prologue().TestCreatePath(m_doc.GetOutputPath())) {
    GetShell().Prompt("Can't create file", m_doc.GetOutputPath(), EPromptKind::eInfo, eAnswerOk);
    m_doc.Log("Can't create file", m_doc.GetOutputPath());
    m_bSound = false;
    return;
  }
  StartSound();
  if (!m_pText) {
    m_doc.Log("Can't create file", m_doc.GetOutputPath());
    return;
  }
  m_doc.SetConverting(true);
  m_doc.SetOutputsReady(true);
}

void CTextOutput::StartSound() {
  int rateHz = 0;
  for (int b = 0; b < m_doc.Boards()->GetBoardCount(); ++b) {
    const CBoard* board = m_doc.Boards()->GetBoard(b);
    for (int c = 0; c < board->GetChannelCount(); ++c) {
      const auto* analog = dynamic_cast<const AChanAnalog*>(board->GetChannel(c));
      if (analog && analog->m_nAnalog && analog->m_bDumpRaw) {
        rateHz = static_cast<int>(std::lround(double(analog->m_fRate) * 1000.0));
        break;  // the first marked channel of a board; a later board overrides
      }
    }
  }
  const uint32_t rate = static_cast<uint32_t>(NearestSoundRate(rateHz));
  m_pText = CreateTextWriter(m_doc.GetOutputPath());
  if (!m_pText) return;
  le::Writer header;
  header.Raw("RIFF", 4).U32(50).Raw("WAVE", 4).Raw("fmt ", 4).U32(16).U16(1).U16(1).U32(rate).U32(rate * 2);
  header.U16(2).U16(16).Raw("data", 4).U32(0);
  m_pText->Put(header.Bytes().data(), header.Size());
  m_doc.MarkModified(true);
  m_doc.RewindRecording();
  for (int b = 0; b < m_doc.Boards()->GetBoardCount(); ++b) m_doc.Boards()->GetBoard(b)->m_bSoundMode = true;
  m_bSound = true;
  m_sStreamPath.clear();
}

bool CTextOutput::FinishSound() {
  m_doc.SetOutputsReady(false);
  bool ok = true;
  if (m_pText) {
    const uint64_t size = m_pText->Size();
    if (size >= kSoundHeaderBytes) {
      uint8_t field[4];
      le::PutU32(field, 0, static_cast<uint32_t>(size - 8));
      m_pText->Overwrite(4, field, 4);
      le::PutU32(field, 0, static_cast<uint32_t>(size - kSoundHeaderBytes));
      m_pText->Overwrite(40, field, 4);
    } else {
      ok = false;
    }
    ok = m_pText->Close() == eCauseNone && ok;
    m_pText.reset();
  }
  if (m_doc.Boards()) {
    for (int b = 0; b < m_doc.Boards()->GetBoardCount(); ++b) m_doc.Boards()->GetBoard(b)->m_bSoundMode = false;
  }
  return ok;
}
