#include "app/outputs/MatrixOutput.h"

#include <algorithm>
#include <filesystem>

#include "app/SorvaleDoc.h"
#include "app/SorvaleMessages.h"
#include "platform/FileChecks.h"
#include "platform/Paths.h"
#include "platform/ShellGlobals.h"
#include "platform/ShellServices.h"
#include "recording/ContinAnalog.h"
#include "recording/MatrixFile.h"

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

void RemoveFile(const std::string& path) { RemoveIncompleteOutput(path); }

// "<what> is not created" with the cause the matrix file met.
std::string NotCreated(const char* what, const CMatrixFile& file) {
  std::string line = std::string(what) + " is not created";
  if (!file.GetError().empty()) return line + ": " + file.GetError();
  if (file.IsStopped()) return line + ": the conversion was stopped";
  return line;
}

}  // namespace

const SOutputFamily kMatrixFamily{CMatrixOutput::kFamily, &MakeOutput<CMatrixOutput>};

CMatrixOutput::CMatrixOutput(CSorvaleDoc& doc) : m_doc(doc) {}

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
  return m_doc.m_prologue.CheckEndMark(output, batchMode, true, [this] {
    m_doc.ForgetTextFiles();
    m_doc.m_bConverting = false;
    m_doc.m_bScanning = false;
    m_doc.m_bBatchBusy = false;
  });
}

bool CMatrixOutput::BeginBinary(const std::string& path) {
  CSorvaleDoc& doc = m_doc;
  doc.m_prologue.ToDataStart();
  doc.m_prologue.BeginPass();

  // One column per selected channel, in board and channel order.
  std::vector<SMatrixColumn> columns;
  for (int b = 0; b < doc.m_pBoards->GetBoardCount(); ++b) {
    const CBoard* board = doc.m_pBoards->GetBoard(b);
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
      for (const SChannelTableEntry& entry : doc.m_aChannelTable) {
        if (entry.number == static_cast<uint16_t>(channel->m_nNumber)) column.nFirstTimeStamp = entry.firstTimeStamp;
      }
      columns.push_back(column);
    }
  }
  SMatrixRecording recording;
  recording.uAppVersion = doc.m_wAppVersion;
  recording.uHour = doc.m_abRecTime[0];
  recording.uMinute = doc.m_abRecTime[1];
  recording.uSecond = doc.m_abRecTime[2];
  recording.uHundredths = doc.m_abRecTime[3];
  recording.uDay = doc.m_abRecDate[0];
  recording.uMonth = doc.m_abRecDate[1];
  recording.uYear = static_cast<uint16_t>(doc.m_abRecDate[2] | (doc.m_abRecDate[3] << 8));
  recording.uWeekday = doc.m_wWeekday;
  recording.dExportStart = doc.m_pBoards->m_dExportStart;
  recording.dRecordingStart = doc.m_pBoards->m_dRecordingStart;

  auto matrix = std::make_unique<CMatrixFile>();
  matrix->SetStopCheck([&doc] { return doc.m_bCloseRequested; });
  if (!matrix->Create(path, columns, recording)) {
    const std::string error = matrix->GetError();
    const std::string line = NotCreated("Matrix file", *matrix);
    matrix.reset();
    doc.m_bConverting = false;
    doc.m_bBatchBusy = false;
    m_bTextAfter = false;
    if (!CSorvaleDoc::BatchMode()) GetShell().Prompt(path, error, EPromptKind::eInfo, eAnswerOk);
    doc.Log(line, path);
    doc.PostBatchResult(eBatchError);
    return false;
  }
  m_sMatrixPath = path;
  m_pFile = std::move(matrix);
  doc.m_nProgress = 0;
  doc.UpdateProgress(0);
  doc.m_bOutputsReady = true;
  doc.SetModifiedFlag(true);
  return true;
}

void CMatrixOutput::EndOfData(SOutputReport& report) {
  const bool complete = m_pFile->Close() && m_pFile->GetError().empty() && !m_pFile->IsStopped();
  const std::string notCreated = NotCreated("Matrix file", *m_pFile);
  m_pFile.reset();
  if (!complete) {
    // A matrix that could not be written whole never took its name.
    report.message1 = notCreated;
    report.name1 = m_sMatrixPath;
    m_bTextAfter = false;
    m_doc.PostBatchResult(eBatchError);
    return;
  }
  if (!m_bTextAfter) {
    report.message1 = "Matrix file" + m_doc.DataLossNote();
    report.name1 = m_sMatrixPath;
    m_doc.PostBatchResult(eBatchMatrixDone);
  }
}

bool CMatrixOutput::OpenForText() {
  CSorvaleDoc& doc = m_doc;
  auto matrix = std::make_unique<CMatrixFile>();
  matrix->SetStopCheck([&doc] { return doc.m_bCloseRequested; });
  const SMatrixTextOptions options = doc.m_pHost ? doc.m_pHost->GetMatrixTextOptions() : SMatrixTextOptions{};
  if (SamePath(m_sMatrixPath, m_sTextMatrixPath) || !matrix->OpenForText(m_sMatrixPath, m_sTextMatrixPath, options)) {
    const std::string error =
        matrix->GetError().empty() ? "The text matrix cannot be the matrix file itself" : matrix->GetError();
    matrix.reset();
    doc.m_bBatchBusy = false;
    if (!CSorvaleDoc::BatchMode()) GetShell().Prompt(m_sTextMatrixPath, error, EPromptKind::eInfo, eAnswerOk);
    doc.Log("Text matrix is not created: " + error, m_sTextMatrixPath);
    RemoveIntermediate();
    doc.PostBatchResult(eBatchError);
    return false;
  }
  m_pFile = std::move(matrix);
  doc.m_nDataLength = m_pFile->GetRowCount();
  doc.m_nPosition = 0;
  m_bToText = true;
  doc.m_nProgress = 0;
  doc.UpdateProgress(0);
  doc.SetModifiedFlag(true);
  return true;
}

bool CMatrixOutput::TakeStep() {
  if (!IsTextStage()) return false;
  CSorvaleDoc& doc = m_doc;
  if (m_pFile->WriteTextRows()) {
    doc.m_nPosition += m_pFile->GetRowsPerChunk();
    const double percent = doc.m_nDataLength > 0 ? double(doc.m_nPosition) * 100.0 / double(doc.m_nDataLength) : 100.0;
    doc.m_nProgress = static_cast<int16_t>(std::clamp(percent, 0.0, 100.0));
    doc.m_eStepState = CSorvaleDoc::EStepState::eIdle;
    return true;
  }
  m_pFile->Close();
  const bool complete = m_pFile->IsTextComplete();
  const std::string notCreated = NotCreated("Text matrix", *m_pFile);
  m_pFile.reset();
  m_bToText = false;
  doc.m_nProgress = 100;
  doc.UpdateProgress(100);
  if (complete) {
    doc.Log("Text matrix" + doc.DataLossNote(), m_sTextMatrixPath);
    RemoveIntermediate();
    doc.PostBatchResult(eBatchMatrixDone);
  } else {
    // Stopped or failed: the rows written so far never took the text
    // matrix's name.
    doc.Log(notCreated, m_sTextMatrixPath);
    RemoveIntermediate();
    doc.PostBatchResult(eBatchError);
  }
  doc.SetModifiedFlag(false);
  doc.m_eDataLoss = CSorvaleDoc::EDataLoss::eNone;
  doc.m_bBatchBusy = false;
  doc.m_eStepState = CSorvaleDoc::EStepState::eIdle;
  return true;
}

void CMatrixOutput::RemoveIntermediate() {
  // The binary matrix made only for the text matrix goes, whether the text
  // matrix was made or not.
  if (m_doc.m_pHost && m_doc.m_pHost->IsDeleteBinaryMatrix() && !SamePath(m_sMatrixPath, m_sTextMatrixPath))
    RemoveFile(m_sMatrixPath);
}

void CMatrixOutput::Drop(bool removePartial) {
  if (!m_pFile) return;
  if (removePartial)
    m_pFile->Abandon();
  else
    m_pFile->Close();
  m_pFile.reset();
  m_bToText = false;
  m_bTextAfter = false;
}

void CMatrixOutput::Abandon() {
  if (m_pFile) m_pFile->Abandon();
  m_pFile.reset();
  m_bToText = false;
  m_bTextAfter = false;
}

void CMatrixOutput::StartTextStage() {
  m_doc.ClearChannelMarks();
  m_doc.m_bOutputsReady = false;
  m_bTextAfter = false;
  m_doc.m_nSequentialIndex = -1;
  OpenForText();
}

// ---- the commands -----------------------------------------------------------

void CMatrixOutput::StartFromMenu() {
  CSorvaleDoc& doc = m_doc;
  doc.ClearChannelMarks();
  m_bTextAfter = false;
  doc.m_nSequentialIndex = -1;
  if (!doc.m_pRecordFile || !doc.m_pBoards) return;
  doc.m_bOutputsReady = false;
  const std::optional<std::string> path =
      doc.m_prologue.Target(kBinaryTitle, kBinaryFilter, EOutputFormat::eBinMatrix, true);
  if (!path) return;
  doc.m_prologue.ToDataStart();
  // A converter job goes on with its next format when this one cannot be made.
  if (!CheckEndMark(*path, CSorvaleDoc::BatchMode()) || !BeginBinary(*path)) doc.StartNextConverterFormat();
}

void CMatrixOutput::MapToTextMatrix() {
  CSorvaleDoc& doc = m_doc;
  doc.m_nSequentialIndex = -1;
  if (!doc.m_pRecordFile || !doc.m_pBoards) return;
  const std::optional<std::string> binary =
      doc.m_prologue.ChooseOutputFile(kBinaryTitle, kBinaryFilter, EOutputFormat::eBinMatrix);
  if (!binary) return;
  doc.m_bOutputsReady = false;
  doc.m_prologue.ToDataStart();
  m_sMatrixPath = WithDefaultExtension(*binary, OutputFormat(EOutputFormat::eBinMatrix).extension);
  if (!CheckEndMark(m_sMatrixPath, false)) return;
  const std::optional<std::string> text =
      doc.m_prologue.ChooseOutputFile(kTextTitle, kTextFilter, EOutputFormat::eTxtMatrix);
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
  m_doc.m_nSequentialIndex = -1;
  const std::optional<std::string> binary = m_doc.m_prologue.ChooseExistingOutput(
      "Ostrel matrix file Open", "Mtc Ostrel Files (*.mtc)|*.mtc|All Files (*.*)|*.*||", EOutputFormat::eBinMatrix);
  if (!binary) return;
  m_doc.m_bOutputsReady = false;
  m_sMatrixPath = *binary;
  const std::optional<std::string> text =
      m_doc.m_prologue.ChooseOutputFile(kTextTitle, kTextFilter, EOutputFormat::eTxtMatrix);
  if (!text) return;
  m_sTextMatrixPath = WithDefaultExtension(*text, OutputFormat(EOutputFormat::eTxtMatrix).extension);
  GetShell().PumpOnce();
  OpenForText();
}

void CMatrixOutput::StartForMenuBatch() {
  CSorvaleDoc& doc = m_doc;
  if (!doc.m_pRecordFile || !doc.m_pBoards) return;
  doc.BeginBatchStep();
  doc.ClearChannelMarks();
  doc.m_nSequentialIndex = -1;
  const std::string binary =
      OutputPathInFolder(FolderOfPath(doc.m_sOutputPath), doc.m_sSourcePath, EOutputFormat::eBinMatrix);
  doc.m_bOutputsReady = false;
  doc.m_prologue.ToDataStart();
  if (!CheckEndMark(doc.m_sOutputPath, CSorvaleDoc::BatchMode())) return;
  m_sMatrixPath = binary;
  m_sTextMatrixPath = doc.m_sOutputPath;
  if (BeginBinary(m_sMatrixPath)) m_bTextAfter = true;
}

void CMatrixOutput::StartBinaryForLineBatch() {
  CSorvaleDoc& doc = m_doc;
  if (!doc.m_pRecordFile || !doc.m_pBoards) return;
  doc.BeginBatchStep();
  doc.ClearChannelMarks();
  m_bTextAfter = false;
  doc.m_nSequentialIndex = -1;
  doc.m_bOutputsReady = false;
  doc.m_bBatchBusy = true;
  const std::string path =
      OutputPathInFolder(doc.m_prologue.BatchFolder(), doc.m_sSourcePath, EOutputFormat::eBinMatrix);
  doc.m_prologue.ToDataStart();
  // A converter job goes on with its next format when this one cannot be made.
  if (!CheckEndMark(path, CSorvaleDoc::BatchMode()) || !BeginBinary(path)) doc.StartNextConverterFormat();
}

void CMatrixOutput::StartTextForLineBatch() {
  CSorvaleDoc& doc = m_doc;
  if (!doc.m_pRecordFile || !doc.m_pBoards) return;
  doc.BeginBatchStep();
  doc.ClearChannelMarks();
  doc.m_nSequentialIndex = -1;
  doc.m_bBatchBusy = true;
  doc.m_bOutputsReady = false;
  doc.m_prologue.ToDataStart();
  const std::string folder = doc.m_prologue.BatchFolder();
  m_sMatrixPath = OutputPathInFolder(folder, doc.m_sSourcePath, EOutputFormat::eBinMatrix);
  m_sTextMatrixPath =
      JoinPath(folder, TextMatrixBaseName(doc.m_sSourcePath) + OutputFormat(EOutputFormat::eTxtMatrix).extension);
  if (!CheckEndMark(m_sTextMatrixPath, false)) return;
  if (BeginBinary(m_sMatrixPath)) m_bTextAfter = true;
}
