#include "app/outputs/MatrixOutput.h"

#include <algorithm>
#include <filesystem>
#include <utility>

#include "app/SorvaleDocHost.h"
#include "app/SorvaleMessages.h"
#include "app/outputs/ConversionContext.h"
#include "app/outputs/ConversionStart.h"
#include "platform/FileChecks.h"
#include "platform/Paths.h"
#include "platform/ShellGlobals.h"
#include "platform/ShellServices.h"
#include "recording/ContinAnalog.h"
#include "recording/MatrixFile.h"
#include "recording/RecordFile.h"
#include "recording/SetBoards.h"
#include "recording/TimeRange.h"

namespace {

constexpr const char* kBinaryTitle = "Ostrel matrix file Save As";
constexpr const char* kBinaryFilter = "Txt Ostrel Files (*.mtc)|*.mtc|All Files (*.*)|*.*||";
constexpr const char* kTextTitle = "Txt matrix file Save As";
constexpr const char* kTextFilter = "Txt Matrics Files (*.txt)|*.txt|All Files (*.*)|*.*||";

// A chosen name without an extension gets the default one.
std::string WithDefaultExtension(const std::string& path, const char* extension) {
  return FileNameOfPath(path).find('.') == std::string::npos ? path + extension : path;
}

// The text matrix's name for a source: its base name with the first
// character made 'm' (rec1 gives mec1).
std::string TextMatrixBaseName(const std::string& sourcePath) {
  std::string base = FileNameOfPath(WithoutExtension(sourcePath));
  if (base.empty()) return "m";
  base[0] = 'm';
  return base;
}

bool SamePath(const std::string& a, const std::string& b) {
  std::error_code error;
  if (std::filesystem::equivalent(a, b, error)) return true;
  return std::filesystem::weakly_canonical(a, error) == std::filesystem::weakly_canonical(b, error);
}

// "<what> is not created" with the cause the matrix file met.
std::string NotCreated(const char* what, const CMatrixFile& file) {
  std::string line = std::string(what) + " is not created";
  if (!file.GetError().empty()) return line + ": " + file.GetError();
  if (file.IsStopped()) return line + ": the conversion was stopped";
  return line;
}

}  // namespace

const SOutputFamily kMatrixFamily{CMatrixOutput::kFamily, &MakeOutput<CMatrixOutput>};

CMatrixOutput::CMatrixOutput(IConversionContext& doc) : m_doc(doc) {}

CMatrixOutput::~CMatrixOutput() = default;

void CMatrixOutput::Start(EOutputFormat format, EOutputStart start) {
  if (format == EOutputFormat::eBinMatrix) {
    if (start == EOutputStart::eCommandLineBatch) return StartBinaryForLineBatch();
    return StartFromMenu();
  }
  if (start == EOutputStart::eCommandLineBatch) return StartTextForLineBatch();
  StartForMenuBatch();
}

void CMatrixOutput::AddBlockTargets(SBlockOutputs& out, bool) const { out.matrix = m_pFile.get(); }

bool CMatrixOutput::HasFailed() const { return m_pFile && !m_pFile->GetError().empty(); }

// ---- the stages -------------------------------------------------------------

bool CMatrixOutput::CheckEndMark(const std::string& output, bool batchMode) {
  return m_doc.Prologue().CheckEndMark(output, batchMode, true, [this] {
    m_doc.ForgetTextFiles();
    m_doc.SetConverting(false);
    m_doc.SetScanning(false);
    m_doc.SetBatchBusy(false);
  });
}

bool CMatrixOutput::BeginBinary(const std::string& path) {
  IConversionContext& doc = m_doc;
  doc.Prologue().ToDataStart();
  doc.Prologue().BeginPass();

  // One column per selected channel, in board and channel order.
  std::vector<SMatrixColumn> columns;
  for (int b = 0; b < doc.Boards()->GetBoardCount(); ++b) {
    const CBoard* board = doc.Boards()->GetBoard(b);
    for (int c = 0; c < board->GetChannelCount(); ++c) {
      AChannel* channel = board->GetChannel(c);
      if (CContinAnalog* continuous = channel->AsContinuous()) continuous->RestartOldBlocks();
      if (!channel->m_bSelected) continue;
      SMatrixColumn column;
      column.nChannel = channel->m_nNumber;
      column.fRate = channel->m_fRate;
      if (const auto* analog = dynamic_cast<const AChanAnalog*>(channel); analog && channel->IsAnalog()) {
        column.nKind = analog->m_nMode;
        // Old files' continuous blocks carry no time stamp.
        const CContinAnalog* continuous = channel->AsContinuous();
        const int stamp = continuous && !continuous->HasTimeStampedItems() ? 0 : 2;
        column.nSamplesPerItem = static_cast<int16_t>(std::clamp(channel->GetItemLength() - stamp, 0, 32767));
        column.nPreSamples =
            analog->m_nMode == 0 ? column.nSamplesPerItem : static_cast<int16_t>(channel->GetPreTriggerCount());
      } else {
        column.nKind = 4;
        column.nSamplesPerItem = 1;
        column.nPreSamples = 1;
      }
      for (const SScanTableEntry& entry : doc.ChannelTable()) {
        if (entry.number == static_cast<uint16_t>(channel->m_nNumber)) column.nFirstTimeStamp = entry.firstTimeStamp;
      }
      columns.push_back(column);
    }
  }
  SMatrixRecording recording;
  recording.uAppVersion = doc.AppVersion();
  recording.uHour = doc.RecordingTime()[0];
  recording.uMinute = doc.RecordingTime()[1];
  recording.uSecond = doc.RecordingTime()[2];
  recording.uHundredths = doc.RecordingTime()[3];
  recording.uDay = doc.RecordingDate()[0];
  recording.uMonth = doc.RecordingDate()[1];
  recording.uYear = static_cast<uint16_t>(doc.RecordingDate()[2] | (doc.RecordingDate()[3] << 8));
  recording.uWeekday = doc.Weekday();
  recording.dExportStart = doc.Boards()->m_dExportStart;
  recording.dRecordingStart = doc.Boards()->m_dRecordingStart;

  auto matrix = std::make_unique<CMatrixFile>();
  matrix->SetStopCheck([&doc] { return doc.IsCloseRequested(); });
  if (!matrix->Create(path, columns, recording)) {
    const std::string error = matrix->GetError();
    const std::string line = NotCreated("Matrix file", *matrix);
    matrix.reset();
    doc.SetConverting(false);
    doc.SetBatchBusy(false);
    m_bTextAfter = false;
    if (!m_doc.InBatchMode()) GetShell().Prompt(path, error, EPromptKind::eInfo, eAnswerOk);
    doc.Log(line, path);
    doc.PostBatchResult(eBatchError);
    return false;
  }
  m_sMatrixPath = path;
  m_pFile = std::move(matrix);
  doc.SetProgress(0);
  doc.UpdateProgress(0);
  doc.SetOutputsReady(true);
  doc.MarkModified(true);
  return true;
}

void CMatrixOutput::EndOfData(SOutputReport& report) {
  if (!IsActive()) return;
  // A text stage reads the binary matrix this pass wrote, through the file
  // still open: another run may give a matrix of its own that name
  // meanwhile. One made only for the text matrix never takes its name.
  const bool complete = m_bTextAfter ? m_pFile->EndBinaryForText(!m_doc.Settings().deleteBinaryMatrix)
                                     : m_pFile->Close() && m_pFile->GetError().empty() && !m_pFile->IsStopped();
  const std::string notCreated = NotCreated("Matrix file", *m_pFile);
  if (!complete || !m_bTextAfter) m_pFile.reset();
  m_bHeldForText = complete && m_bTextAfter;
  if (complete && m_bTextAfter) return;  // the text stage reports
  report.message1 = OutputEndMessage(complete, "Matrix file", m_doc.DataLossNote(), notCreated);
  report.name1 = m_sMatrixPath;
  m_bTextAfter = false;
  m_doc.PostBatchResult(complete ? eBatchMatrixDone : eBatchError);
}

bool CMatrixOutput::StopAtResyncFailure(const char* cause, std::string&) {
  if (!IsActive()) return true;
  SOutputReport report;
  EndOfData(report);
  if (IsTextStageNext()) {
    m_doc.SetConverting(false);
    StartNextStage();
    return false;  // its line names the loss
  }
  // One line: the cause, then what became of the matrix.
  m_doc.Log(std::string(cause) + "; " + report.message1, report.name1);
  return true;
}

bool CMatrixOutput::OpenForText() {
  IConversionContext& doc = m_doc;
  const SMatrixTextOptions options = doc.Settings().matrixText;
  // The binary matrix of the pass that ended, or one chosen by the user.
  std::unique_ptr<CMatrixFile> matrix = std::exchange(m_pFile, nullptr);
  m_bHeldForText = false;
  bool opened = false;
  if (SamePath(m_sMatrixPath, m_sTextMatrixPath)) {
    if (!matrix) matrix = std::make_unique<CMatrixFile>();
  } else if (matrix) {
    opened = matrix->StartText(m_sTextMatrixPath, options);
  } else {
    matrix = std::make_unique<CMatrixFile>();
    matrix->SetStopCheck([&doc] { return doc.IsCloseRequested(); });
    opened = matrix->OpenForText(m_sMatrixPath, m_sTextMatrixPath, options);
  }
  if (!opened) {
    const std::string error =
        matrix->GetError().empty() ? "The text matrix cannot be the matrix file itself" : matrix->GetError();
    matrix.reset();
    doc.SetBatchBusy(false);
    if (!m_doc.InBatchMode()) GetShell().Prompt(m_sTextMatrixPath, error, EPromptKind::eInfo, eAnswerOk);
    doc.Log("Text matrix is not created: " + error, m_sTextMatrixPath);
    doc.PostBatchResult(eBatchError);
    return false;
  }
  m_pFile = std::move(matrix);
  doc.SetDataLength(m_pFile->GetRowCount());
  doc.SetPosition(0);
  m_bToText = true;
  doc.SetProgress(0);
  doc.UpdateProgress(0);
  doc.MarkModified(true);
  return true;
}

bool CMatrixOutput::TakeStep() {
  if (!IsTextStage()) return false;
  IConversionContext& doc = m_doc;
  if (m_pFile->WriteTextRows()) {
    doc.SetPosition(doc.Position() + m_pFile->GetRowsPerChunk());
    const double percent = doc.DataLength() > 0 ? double(doc.Position()) * 100.0 / double(doc.DataLength()) : 100.0;
    doc.SetProgress(static_cast<int16_t>(std::clamp(percent, 0.0, 100.0)));
    doc.EndStep();
    return true;
  }
  m_pFile->Close();
  const bool complete = m_pFile->IsTextComplete();
  const std::string notCreated = NotCreated("Text matrix", *m_pFile);
  m_pFile.reset();
  m_bToText = false;
  doc.SetProgress(100);
  doc.UpdateProgress(100);
  if (complete) {
    doc.Log("Text matrix" + doc.DataLossNote(), m_sTextMatrixPath);
    doc.PostBatchResult(eBatchMatrixDone);
  } else {
    // Stopped or failed: the rows written so far never took the text
    // matrix's name.
    doc.Log(notCreated, m_sTextMatrixPath);
    doc.PostBatchResult(eBatchError);
  }
  doc.MarkModified(false);
  doc.SetDataLoss(EDataLoss::eNone);
  doc.SetBatchBusy(false);
  doc.EndStep();
  return true;
}

void CMatrixOutput::Drop(bool removePartial) {
  if (!m_pFile) return;
  if (removePartial)
    m_pFile->Abandon();
  else
    m_pFile->Close();
  m_pFile.reset();
  m_bHeldForText = false;
  m_bToText = false;
  m_bTextAfter = false;
}

void CMatrixOutput::Abandon() {
  if (m_pFile) m_pFile->Abandon();
  m_pFile.reset();
  m_bHeldForText = false;
  m_bToText = false;
  m_bTextAfter = false;
}

bool CMatrixOutput::StartNextStage() {
  if (!IsTextStageNext()) return false;
  StartTextStage();
  return true;
}

void CMatrixOutput::CancelTextStage() {
  m_bTextAfter = false;
  // A binary matrix kept for the text stage is let go.
  if (std::exchange(m_bHeldForText, false)) m_pFile.reset();
}

void CMatrixOutput::StartTextStage() {
  m_doc.ClearChannelMarks();
  m_doc.SetOutputsReady(false);
  m_bTextAfter = false;
  m_doc.SetSequentialIndex(-1);
  OpenForText();
}

// ---- the commands -----------------------------------------------------------

void CMatrixOutput::StartFromMenu() {
  IConversionContext& doc = m_doc;
  doc.ClearChannelMarks();
  m_bTextAfter = false;
  doc.SetSequentialIndex(-1);
  if (!doc.RecordFile() || !doc.Boards()) return;
  doc.SetOutputsReady(false);
  const std::optional<std::string> path =
      doc.Prologue().Target(kBinaryTitle, kBinaryFilter, EOutputFormat::eBinMatrix, true);
  if (!path) return;
  doc.Prologue().ToDataStart();
  // A converter job goes on with its next format when this one cannot be made.
  if (!CheckEndMark(*path, m_doc.InBatchMode()) || !BeginBinary(*path)) doc.StartNextConverterFormat();
}

void CMatrixOutput::MapToTextMatrix() {
  IConversionContext& doc = m_doc;
  doc.SetSequentialIndex(-1);
  if (!doc.RecordFile() || !doc.Boards()) return;
  const std::optional<std::string> binary =
      doc.Prologue().ChooseOutputFile(kBinaryTitle, kBinaryFilter, EOutputFormat::eBinMatrix);
  if (!binary) return;
  doc.SetOutputsReady(false);
  doc.Prologue().ToDataStart();
  m_sMatrixPath = WithDefaultExtension(*binary, OutputFormat(EOutputFormat::eBinMatrix).extension);
  if (!CheckEndMark(m_sMatrixPath, false)) return;
  const std::optional<std::string> text =
      doc.Prologue().ChooseOutputFile(kTextTitle, kTextFilter, EOutputFormat::eTxtMatrix);
  if (!text) return;
  m_sTextMatrixPath = WithDefaultExtension(*text, OutputFormat(EOutputFormat::eTxtMatrix).extension);
  if (SamePath(m_sMatrixPath, m_sTextMatrixPath)) {
    GetShell().Prompt(m_sTextMatrixPath, "The text matrix cannot be the matrix file itself", EPromptKind::eInfo,
                      eAnswerOk);
    return;
  }
  if (BeginBinary(m_sMatrixPath)) m_bTextAfter = true;
}

void CMatrixOutput::MatrixToText() {
  m_doc.SetSequentialIndex(-1);
  const std::optional<std::string> binary = m_doc.Prologue().ChooseExistingOutput(
      "Ostrel matrix file Open", "Mtc Ostrel Files (*.mtc)|*.mtc|All Files (*.*)|*.*||", EOutputFormat::eBinMatrix);
  if (!binary) return;
  m_doc.SetOutputsReady(false);
  m_sMatrixPath = *binary;
  const std::optional<std::string> text =
      m_doc.Prologue().ChooseOutputFile(kTextTitle, kTextFilter, EOutputFormat::eTxtMatrix);
  if (!text) return;
  m_sTextMatrixPath = WithDefaultExtension(*text, OutputFormat(EOutputFormat::eTxtMatrix).extension);
  GetShell().PumpOnce();
  OpenForText();
}

void CMatrixOutput::StartForMenuBatch() {
  IConversionContext& doc = m_doc;
  if (!doc.RecordFile() || !doc.Boards()) return;
  doc.BeginBatchStep();
  doc.ClearChannelMarks();
  doc.SetSequentialIndex(-1);
  const std::string binary =
      OutputPathInFolder(FolderOfPath(doc.GetOutputPath()), doc.GetSourcePath(), EOutputFormat::eBinMatrix);
  doc.SetOutputsReady(false);
  doc.Prologue().ToDataStart();
  if (!CheckEndMark(doc.GetOutputPath(), m_doc.InBatchMode())) return;
  m_sMatrixPath = binary;
  m_sTextMatrixPath = doc.GetOutputPath();
  if (BeginBinary(m_sMatrixPath)) m_bTextAfter = true;
}

void CMatrixOutput::StartBinaryForLineBatch() {
  IConversionContext& doc = m_doc;
  if (!doc.RecordFile() || !doc.Boards()) return;
  doc.BeginBatchStep();
  doc.ClearChannelMarks();
  m_bTextAfter = false;
  doc.SetSequentialIndex(-1);
  doc.SetOutputsReady(false);
  doc.SetBatchBusy(true);
  const std::string path =
      OutputPathInFolder(doc.Prologue().BatchFolder(), doc.GetSourcePath(), EOutputFormat::eBinMatrix);
  doc.Prologue().ToDataStart();
  // A converter job goes on with its next format when this one cannot be made.
  if (!CheckEndMark(path, m_doc.InBatchMode()) || !BeginBinary(path)) doc.StartNextConverterFormat();
}

void CMatrixOutput::StartTextForLineBatch() {
  IConversionContext& doc = m_doc;
  if (!doc.RecordFile() || !doc.Boards()) return;
  doc.BeginBatchStep();
  doc.ClearChannelMarks();
  doc.SetSequentialIndex(-1);
  doc.SetBatchBusy(true);
  doc.SetOutputsReady(false);
  doc.Prologue().ToDataStart();
  const std::string folder = doc.Prologue().BatchFolder();
  m_sMatrixPath = OutputPathInFolder(folder, doc.GetSourcePath(), EOutputFormat::eBinMatrix);
  m_sTextMatrixPath =
      JoinPath(folder, TextMatrixBaseName(doc.GetSourcePath()) + OutputFormat(EOutputFormat::eTxtMatrix).extension);
  if (!CheckEndMark(m_sTextMatrixPath, false)) return;
  if (BeginBinary(m_sMatrixPath)) m_bTextAfter = true;
}
