// Text conversion: the commands, the text header and the stream text file.

#include <functional>

#include "app/OutputFormats.h"
#include "app/PipelineConverter.h"
#include "app/outputs/EngineOutput.h"
#include "app/outputs/MatlabOutput.h"
#include "app/outputs/PipelineOutput.h"
#include "app/outputs/MatrixOutput.h"
#include "app/outputs/WaveOutput.h"
#include "app/SorvaleDoc.h"
#include "app/SorvaleMessages.h"
#include "engine/LoggingHandler.h"
#include "filters/FilterLoggingHandler.h"
#include "platform/FileChecks.h"
#include "platform/Paths.h"
#include "platform/ShellGlobals.h"
#include "platform/ShellServices.h"
#include "recording/ExportOptions.h"

namespace {

// Steps that retry opening the text file before the conversion gives up.
constexpr int kTextOpenRetries = 100;


}  // namespace

// Sets up and starts the text conversion and manages its text and stream files. The three entry
// points (the menu command, the batch command and the batch-step path they both defer to) choose
// the output path, check the recording's end mark, measure the data from `m_nDataStart` to the end
// `CheckClosed` returns, rewind the recording, then call `BeginTextOutput`. That method opens the
// text file and writes its header line and the boards' info lines. When the file cannot be opened,
// it sets `m_bRetryText` so a later call tries again, and it gives up after `kTextOpenRetries`
// failures. The close and abandon helpers release the writers on every path.
const char* CSorvaleDoc::DayName(uint16_t weekday) {
  static const char* const kDays[7] = {"Sun ", "Mon ", "Tue ", "Wed ", "Thr ", "Fri ", "Sat "};
  return weekday < 7 ? kDays[weekday] : "??? ";
}

// Returns true when no file is open. It returns false only when `Close` reports a cause, and the
// writer is released either way.
bool CSorvaleDoc::CloseTextFile() {
  if (!m_pTextFile) return true;
  const bool ok = m_pTextFile->Close() == eCauseNone;
  m_pTextFile.reset();
  return ok;
}

bool CSorvaleDoc::CloseStreamFile() {
  if (!m_pStreamFile) return true;
  const bool ok = m_pStreamFile->Close() == eCauseNone;
  m_pStreamFile.reset();
  return ok;
}

// Discards both writers without closing them, then has each output family present abandon its own
// work.
void CSorvaleDoc::AbandonOutputs() {
  if (m_pTextFile) m_pTextFile->Abandon();
  m_pTextFile.reset();
  if (m_pStreamFile) m_pStreamFile->Abandon();
  m_pStreamFile.reset();
  if (CMatrixOutput* matrix = FindOutput<CMatrixOutput>()) matrix->Abandon();
  if (CMatlabOutput* matlab = FindOutput<CMatlabOutput>()) matlab->Abandon();
  if (CWaveOutput* wave = FindOutput<CWaveOutput>()) wave->Abandon();
  if (CEngineOutput* engine = FindOutput<CEngineOutput>()) engine->Abandon();
  if (CPipelineOutput* pipeline = FindOutput<CPipelineOutput>()) pipeline->Abandon();
}

// Close results are ignored here, so a failed close is not reported.
void CSorvaleDoc::ForgetTextFiles() {
  CloseTextFile();
  CloseStreamFile();
}

void CSorvaleDoc::OpenStreamFile() {
  // The .mat path names the stream file only while a MATLAB export runs.
  const CMatlabOutput* matlab = FindOutput<CMatlabOutput>();
  // A path of three characters or fewer counts as no name. Then no stream file is created and
  // `m_sStreamPath` keeps its old value.
  const std::string& base = matlab && matlab->IsActive() && matlab->Path().size() > 3 ? matlab->Path() : m_sOutputPath;
  if (base.size() <= 3) return;
  m_sStreamPath = WithoutExtension(base) + "Stream.txt";
  m_pStreamFile = CreateTextWriter(m_sStreamPath);
}

bool CSorvaleDoc::CheckEndMarkForText(bool batchMode) {
  // The callback given to the prologue drops the text files and clears the converting and sound
  // flags.
  return m_prologue.CheckEndMark(batchMode, false, [this] {
    ForgetTextFiles();
    m_bConverting = false;
    m_bSoundOutput = false;
  });
}

void CSorvaleDoc::OnConvertToTextNow() {
  ClearChannelMarks();
  ClearTextMatrixStage();
  m_nSequentialIndex = -1;
  m_nTextRetries = 0;
  // While a batch runs, or the host converts all files, the batch-step path takes over with its
  // own retry handling.
  if (g_bBatchRunning || (m_pHost && m_pHost->IsConvertingAll())) {
    OnBatchConvertTextNow();
    return;
  }
  if (!m_pRecordFile) return;
  m_bOutputsReady = false;
  // Any converter format bit means a converter job: the name is derived from its folder and no
  // dialog is shown.
  if (m_pHost && m_pHost->GetConverterFormatBits()) {
    m_sOutputFolder = m_pHost->GetConverterOutputFolder();
    m_sOutputPath = OutputPathInFolder(m_sOutputFolder, m_sSourcePath, EOutputFormat::eText);
    ApplyConverterChannels();
  } else {
    const std::optional<std::string> chosen = m_prologue.ChooseOutputFile(
        "Ostrel txt file Save As", "Txt Ostrel Files (*.txt)|*.txt|All Files (*.*)|*.*||", EOutputFormat::eText);
    if (!chosen) return;
    m_sOutputPath = *chosen;
  }
  m_nPosition = m_nDataStart;
  m_nProgress = 0;
  UpdateProgress(0);
  // A converter job goes on with its next format when this one cannot be made.
  if (!CheckEndMarkForText(false)) return StartNextConverterFormat();
  bool closed = false;
  // `CheckClosed` gives the data's end, and the length is that end minus the start, clamped at
  // zero. For example, an end of 1000 with a start of 64 gives 936, and an end below the start
  // gives 0.
  m_nDataLength = std::max<int64_t>(0, m_pRecordFile->CheckClosed(closed) - m_nPosition);
  m_bConverting = true;
  RewindRecording();
  if (!m_prologue.TestCreatePath(m_sOutputPath)) {
    GetShell().Prompt("Can't create file", m_sOutputPath, EPromptKind::eInfo, eAnswerOk);
    Log("Can't create file", m_sOutputPath);
    m_bConverting = false;
    return StartNextConverterFormat();
  }
  BeginTextOutput();
}

void CSorvaleDoc::OnBatchConvertTextNow() {
  if (!m_pRecordFile) return;
  // On a retry, the batch step is already open and the retry count must survive, so neither is
  // reset.
  if (!m_bRetryText) {
    BeginBatchStep();
    m_nTextRetries = 0;
  }
  ClearChannelMarks();
  m_nPosition = m_nDataStart;
  m_nSequentialIndex = -1;
  ClearTextMatrixStage();
  m_nProgress = 0;
  UpdateProgress(0);
  // A retry of the text file's opening has had its answer already.
  if (!m_bRetryText && !CheckEndMarkForText(BatchMode())) return;
  m_bConverting = true;
  bool closed = false;
  m_nDataLength = std::max<int64_t>(0, m_pRecordFile->CheckClosed(closed) - m_nPosition);
  RewindRecording();
  BeginTextOutput();
}

void CSorvaleDoc::ConvertBatchTextNow() {
  ClearTextMatrixStage();
  m_nSequentialIndex = -1;
  if (g_bBatchRunning || (m_pHost && m_pHost->IsConvertingAll())) {
    OnBatchConvertTextNow();
    return;
  }
  if (!m_pRecordFile) return;
  BeginBatchStep();
  m_nTextRetries = 0;
  m_bOutputsReady = false;
  m_bBatchBusy = true;
  const std::string folder = m_pHost ? m_pHost->GetBatchTargetFolder() : FolderOfPath(m_sSourcePath);
  m_sOutputPath = OutputPathInFolder(folder, m_sSourcePath, EOutputFormat::eText);
  m_nPosition = m_nDataStart;
  m_nProgress = 0;
  auto cannotCreate = [this] {
    GetShell().Prompt("Can't create file", m_sOutputPath, EPromptKind::eInfo, eAnswerOk);
    Log(m_prologue.CannotCreateMessage(), m_sOutputPath);
    m_bBatchBusy = false;
  };
  // `cannotCreate` also clears `m_bBatchBusy` so the batch is not left waiting on this document.
  if (!m_prologue.TestCreatePath(m_sOutputPath)) return cannotCreate();
  if (!CheckEndMarkForText(false)) {
    m_bBatchBusy = false;
    return;
  }
  bool closed = false;
  m_nDataLength = std::max<int64_t>(0, m_pRecordFile->CheckClosed(closed) - m_nPosition);
  m_bConverting = true;
  RewindRecording();
  BeginTextOutput();
}

int CSorvaleDoc::BeginTextOutput() {
  m_nSequentialIndex = -1;
  m_pTextFile = CreateTextWriter(m_sOutputPath);
  if (!m_pTextFile) {
    m_bConverting = false;
    // The counter counts failed opens. Failures 1 to 99 schedule another try and return 0. The
    // 100th reaches `kTextOpenRetries` and ends the conversion with a report.
    if (++m_nTextRetries < kTextOpenRetries) {
      m_bRetryText = true;  // the next step tries again
      return 0;
    }
    // Still not writable: the conversion fails instead of retrying for ever.
    m_bRetryText = false;
    m_nTextRetries = 0;
    m_bBatchBusy = false;
    if (BatchMode()) {
      Log("Can't create file", m_sOutputPath);
      PostBatchResult(eBatchError);
    } else {
      GetShell().Prompt("Can't create file", m_sOutputPath, EPromptKind::eInfo, eAnswerOk);
      Log("Can't create file", m_sOutputPath);
    }
    return 0;
  }
  SetModifiedFlag(true);
  m_bRetryText = false;
  m_nTextRetries = 0;
  // A stream file from an earlier run is closed so this run's stream records do not land in it.
  m_sStreamPath.clear();
  CloseStreamFile();
  if (g_bMatlabCompatibleText) m_pTextFile->PutChar('%');
  // "%0.2d": the 0 flag is ignored with a precision, so "%.2d" prints the same.
  m_pTextFile->Printf("%s %s %.2d/%.2d/%.2d    %.2d:%.2d:%.2d\n", m_sSourcePath.c_str(), DayName(m_wWeekday),
                      m_abRecDate[0], m_abRecDate[1], m_abRecDate[2] | (m_abRecDate[3] << 8), m_abRecTime[0],
                      m_abRecTime[1], m_abRecTime[2]);
  m_pBoards->WriteInfoLines(m_pTextFile.get());
  // Set only once the header is written, so a failed open leaves the outputs marked not ready.
  m_bOutputsReady = true;
  return 1;
}
