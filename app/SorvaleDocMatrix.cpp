// Matrix conversions: the binary matrix (.mtc) filled by a record-driven
// conversion, and the text matrix written from it chunk by chunk.

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "app/OutputFormats.h"
#include "app/SorvaleDoc.h"
#include "app/SorvaleMessages.h"
#include "platform/FileChecks.h"
#include "platform/Paths.h"
#include "platform/ShellGlobals.h"
#include "platform/ShellServices.h"
#include "recording/ContinAnalog.h"

namespace {

// The two save-dialog filters list description and pattern pairs separated by '|', ending with
// "||"; kBinaryTitle and kBinaryFilter also serve the binary matrix choice in OnMapToTextMatrix.
constexpr const char* kBinaryTitle = "Ostrel matrix file Save As";
constexpr const char* kBinaryFilter = "Txt Ostrel Files (*.mtc)|*.mtc|All Files (*.*)|*.*||";
constexpr const char* kTextTitle = "Txt matrix file Save As";
constexpr const char* kTextFilter = "Txt Matrics Files (*.txt)|*.txt|All Files (*.*)|*.*||";

// A chosen name without an extension gets the default one.
std::string WithDefaultExtension(const std::string& path, const char* extension) {
  // Only the file-name part is searched for a dot, so a dot in a folder name does not count. With
  // extension E, "out/rec.d/a" becomes "out/rec.d/aE", while "a.b" is kept as it is even when ".b"
  // is not E.
  return FileNameOfPath(path).find('.') == std::string::npos ? path + extension : path;
}

// The text matrix's name for a source: its base name with the first
// character made 'm' (rec1 gives mec1).
std::string TextMatrixBaseName(const std::string& sourcePath) {
  // Folder and extension are stripped before the first character is replaced; a path with no base
  // name gives just "m".
  std::string base = FileNameOfPath(WithoutExtension(sourcePath));
  if (base.empty()) return "m";
  base[0] = 'm';
  return base;
}

// equivalent() is true only when both paths exist and name one file. An output not yet made fails
// it, so the weakly_canonical forms are compared instead: the existing part is resolved and the
// rest normalised. The error_code overloads keep both calls from throwing.
bool SamePath(const std::string& a, const std::string& b) {
  std::error_code error;
  if (std::filesystem::equivalent(a, b, error)) return true;
  return std::filesystem::weakly_canonical(a, error) == std::filesystem::weakly_canonical(b, error);
}

// Every output file this document discards is removed through this one call.
void RemoveFile(const std::string& path) { RemoveIncompleteOutput(path); }

}  // namespace

// ---- the stages -------------------------------------------------------------

bool CSorvaleDoc::CheckEndMarkForMatrix(bool batchMode) {
  // Hands CheckEndMark a reset that forgets the text files and clears the converting, scanning and
  // batch flags. The result tells the callers whether to go on with the matrix.
  return CheckEndMark(batchMode, true, [this] {
    ForgetTextFiles();
    m_bConverting = false;
    m_bScanning = false;
    m_bBatchBusy = false;
  });
}

bool CSorvaleDoc::BeginBinaryMatrix(const std::string& path) {
  // Progress is counted in bytes from the data start to the length CheckClosed reports, floored at
  // 0. A length of 10000 with data starting at 512 gives 9488.
  m_nPosition = m_nDataStart;
  m_nProgress = 0;
  UpdateProgress(0);
  bool closed = false;
  m_nDataLength = std::max<int64_t>(0, m_pRecordFile->CheckClosed(closed) - m_nPosition);
  m_bConverting = true;
  RewindRecording();

  // One column per selected channel, in board and channel order.
  std::vector<SMatrixColumn> columns;
  for (int b = 0; b < m_pBoards->GetBoardCount(); ++b) {
    const CBoard* board = m_pBoards->GetBoard(b);
    for (int c = 0; c < board->GetChannelCount(); ++c) {
      AChannel* channel = board->GetChannel(c);
      // Old continuous blocks are restarted for every continuous channel, selected or not, because
      // this runs before the selection test.
      if (CContinAnalog* continuous = channel->AsContinuous()) continuous->RestartOldBlocks();
      if (!channel->m_bSelected) continue;
      SMatrixColumn column;
      column.nChannel = channel->m_nNumber;
      column.fRate = channel->m_fRate;
      // A column is analog only when the cast succeeds and IsAnalog agrees. Any other channel
      // becomes kind 4 with one sample and one pre-sample per item.
      if (const auto* analog = dynamic_cast<const AChanAnalog*>(channel); analog && channel->IsAnalog()) {
        column.nKind = analog->m_nMode;
        // Old files' continuous blocks carry no time stamp.
        const CContinAnalog* continuous = channel->AsContinuous();
        // Time-stamped items lose two words to the stamp. An item length of 34 gives 32 samples,
        // or 34 for an old continuous channel. The clamp keeps the count in 0..32767 so it fits
        // int16_t.
        const int stamp = continuous && !continuous->HasTimeStampedItems() ? 0 : 2;
        column.nSamplesPerItem = static_cast<int16_t>(std::clamp(channel->GetItemLength() - stamp, 0, 32767));
        // Mode 0 uses the whole item as pre-samples; other modes take the channel's pre-trigger
        // count.
        column.nPreSamples =
            analog->m_nMode == 0 ? column.nSamplesPerItem : static_cast<int16_t>(channel->GetPreTriggerCount());
      } else {
        column.nKind = 4;
        column.nSamplesPerItem = 1;
        column.nPreSamples = 1;
      }
      // The channel number is compared as 16 bits. The last matching table entry wins, and with no
      // match the column keeps its default first time stamp.
      for (const SChannelTableEntry& entry : m_aChannelTable) {
        if (entry.number == static_cast<uint16_t>(channel->m_nNumber)) column.nFirstTimeStamp = entry.firstTimeStamp;
      }
      columns.push_back(column);
    }
  }
  SMatrixRecording recording;
  recording.uAppVersion = m_wAppVersion;
  recording.uHour = m_abRecTime[0];
  recording.uMinute = m_abRecTime[1];
  recording.uSecond = m_abRecTime[2];
  recording.uHundredths = m_abRecTime[3];
  recording.uDay = m_abRecDate[0];
  recording.uMonth = m_abRecDate[1];
  // The year is stored as two bytes, low first: bytes 232 and 7 give 7*256+232 = 2024.
  recording.uYear = static_cast<uint16_t>(m_abRecDate[2] | (m_abRecDate[3] << 8));
  recording.uWeekday = m_wWeekday;
  recording.dExportStart = m_pBoards->m_dExportStart;
  recording.dRecordingStart = m_pBoards->m_dRecordingStart;

  auto matrix = std::make_unique<CMatrixFile>();
  // The matrix polls this check, so a close request stops the writing.
  matrix->SetStopCheck([this] { return m_bCloseRequested; });
  // The error text is read before the object is reset. The partial file is removed, and
  // m_bTextMatrixAfter is cleared so no text stage follows a failed binary matrix. Only
  // interactive runs see the prompt; batch runs get the log line and an error result.
  if (!matrix->Create(path, columns, recording)) {
    const std::string error = matrix->GetError();
    matrix.reset();
    RemoveFile(path);
    m_bConverting = false;
    m_bBatchBusy = false;
    m_bTextMatrixAfter = false;
    if (!BatchMode()) GetShell().Prompt(path, error, EPromptKind::eInfo, eAnswerOk);
    Log("Matrix file is not created", path);
    PostBatchResult(eBatchError);
    return false;
  }
  // Ownership moves to the document only on success. The modified flag makes closing the window
  // ask before the conversion is lost.
  m_sMatrixPath = path;
  m_pMatrixFile = std::move(matrix);
  m_nProgress = 0;
  UpdateProgress(0);
  m_bOutputsReady = true;
  SetModifiedFlag(true);
  return true;
}

void CSorvaleDoc::EndOfBinaryMatrix(std::string& message1, std::string& name1) {
  // Close runs first and short-circuits. All three results must be read before the reset below
  // destroys the object.
  const bool complete = m_pMatrixFile->Close() && m_pMatrixFile->GetError().empty() && !m_pMatrixFile->IsStopped();
  m_pMatrixFile.reset();
  if (!complete) {
    // A matrix that could not be written whole is no output.
    RemoveFile(m_sMatrixPath);
    message1 = "Matrix file is not created";
    name1 = m_sMatrixPath;
    m_bTextMatrixAfter = false;
    PostBatchResult(eBatchError);
    return;
  }
  // When a text matrix follows, nothing is reported here and message1 and name1 are left as they
  // were; the text stage reports for both files.
  if (!m_bTextMatrixAfter) {
    message1 = "Matrix file" + DataLossNote();
    name1 = m_sMatrixPath;
    PostBatchResult(eBatchMatrixDone);
  }
}

bool CSorvaleDoc::OpenMatrixForText() {
  auto matrix = std::make_unique<CMatrixFile>();
  matrix->SetStopCheck([this] { return m_bCloseRequested; });
  const SMatrixTextOptions options = m_pHost ? m_pHost->GetMatrixTextOptions() : SMatrixTextOptions{};
  // The same-path test comes first, so OpenForText is never called when the names coincide. A
  // fresh object then has no error, and the fixed message is shown.
  if (SamePath(m_sMatrixPath, m_sTextMatrixPath) ||
      !matrix->OpenForText(m_sMatrixPath, m_sTextMatrixPath, options)) {
    const std::string error = matrix->GetError().empty() ? "The text matrix cannot be the matrix file itself"
                                                         : matrix->GetError();
    matrix.reset();
    m_bBatchBusy = false;
    if (!BatchMode()) GetShell().Prompt(m_sTextMatrixPath, error, EPromptKind::eInfo, eAnswerOk);
    Log("Text matrix is not created", m_sTextMatrixPath);
    // A failed open also drops the intermediate binary matrix when the host asks for that.
    RemoveIntermediateMatrix();
    PostBatchResult(eBatchError);
    return false;
  }
  m_pMatrixFile = std::move(matrix);
  // From here progress counts rows of the matrix, not bytes of the recording.
  m_nDataLength = m_pMatrixFile->GetRowCount();
  m_nPosition = 0;
  m_bMatrixToText = true;
  m_nProgress = 0;
  UpdateProgress(0);
  SetModifiedFlag(true);
  return true;
}

void CSorvaleDoc::StepMatrixToText() {
  // Each call writes one chunk, and true means more rows remain. The position can pass the row
  // count on the last chunk: 250 rows in chunks of 100 give 40, 80, then 120 clamped to 100. Zero
  // rows shows 100.
  if (m_pMatrixFile->WriteTextRows()) {
    m_nPosition += m_pMatrixFile->GetRowsPerChunk();
    const double percent = m_nDataLength > 0 ? double(m_nPosition) * 100.0 / double(m_nDataLength) : 100.0;
    m_nProgress = static_cast<int16_t>(std::clamp(percent, 0.0, 100.0));
    m_eStepState = EStepState::eIdle;
    return;
  }
  // Closing comes before IsTextComplete is read, and both come before the object is destroyed.
  m_pMatrixFile->Close();
  const bool complete = m_pMatrixFile->IsTextComplete();
  m_pMatrixFile.reset();
  m_bMatrixToText = false;
  m_nProgress = 100;
  UpdateProgress(100);
  if (complete) {
    Log("Text matrix" + DataLossNote(), m_sTextMatrixPath);
    RemoveIntermediateMatrix();
    PostBatchResult(eBatchMatrixDone);
  } else {
    // Stopped or failed: the rows written so far are no text matrix.
    RemoveFile(m_sTextMatrixPath);
    Log("Text matrix is not created", m_sTextMatrixPath);
    RemoveIntermediateMatrix();
    PostBatchResult(eBatchError);
  }
  // These resets run on both outcomes, so the document is idle and unmodified afterwards.
  SetModifiedFlag(false);
  m_eDataLoss = EDataLoss::eNone;
  m_bBatchBusy = false;
  m_eStepState = EStepState::eIdle;
}

void CSorvaleDoc::RemoveIntermediateMatrix() {
  // The binary matrix made only for the text matrix goes, whether the text
  // matrix was made or not.
  if (m_pHost && m_pHost->IsDeleteBinaryMatrix() && !SamePath(m_sMatrixPath, m_sTextMatrixPath))
    RemoveFile(m_sMatrixPath);
}

// removePartial abandons and removes the file being written: the text matrix during the text
// stage, the binary matrix otherwise. Without it the file is closed and kept. Both stage flags are
// cleared either way.
void CSorvaleDoc::DropMatrixFile(bool removePartial) {
  if (!m_pMatrixFile) return;
  if (removePartial)
    m_pMatrixFile->Abandon();
  else
    m_pMatrixFile->Close();
  m_pMatrixFile.reset();
  if (removePartial) RemoveFile(m_bMatrixToText ? m_sTextMatrixPath : m_sMatrixPath);
  m_bMatrixToText = false;
  m_bTextMatrixAfter = false;
}

void CSorvaleDoc::StartTextMatrixFromBinary() {
  // Starts the text stage on the binary matrix at m_sMatrixPath. Its outcome is reported through
  // OpenMatrixForText's own prompt, log and batch result.
  ClearChannelMarks();
  m_bOutputsReady = false;
  m_bTextMatrixAfter = false;
  m_nSequentialIndex = -1;
  OpenMatrixForText();
}

// ---- the commands -----------------------------------------------------------

void CSorvaleDoc::OnSaveBinaryMatrix() {
  // Converter format bits pick the path in the converter's output folder with its channel choice,
  // and no dialog is shown. Otherwise a cancelled dialog ends the command.
  ClearChannelMarks();
  m_bTextMatrixAfter = false;
  m_nSequentialIndex = -1;
  if (!m_pRecordFile || !m_pBoards) return;
  m_bOutputsReady = false;
  std::string path;
  if (m_pHost && m_pHost->GetConverterFormatBits()) {
    m_sOutputFolder = m_pHost->GetConverterOutputFolder();
    path = OutputPathInFolder(m_sOutputFolder, m_sSourcePath, EOutputFormat::eBinMatrix);
    ApplyConverterChannels();
  } else {
    const std::optional<std::string> chosen = ChooseOutputFile(kBinaryTitle, kBinaryFilter, EOutputFormat::eBinMatrix);
    if (!chosen) return;
    path = WithDefaultExtension(*chosen, OutputFormat(EOutputFormat::eBinMatrix).extension);
  }
  m_nPosition = m_nDataStart;
  m_nProgress = 0;
  UpdateProgress(0);
  // A converter job goes on with its next format when this one cannot be made.
  if (!CheckEndMarkForMatrix(BatchMode()) || !BeginBinaryMatrix(path)) StartNextConverterFormat();
}

// Asks for the binary path, checks the end mark outside batch mode, then asks for the text path. A
// shared path is refused before anything is written. The text stage is flagged only when the
// binary matrix really began.
void CSorvaleDoc::OnMapToTextMatrix() {
  m_nSequentialIndex = -1;
  if (!m_pRecordFile || !m_pBoards) return;
  const std::optional<std::string> binary = ChooseOutputFile(kBinaryTitle, kBinaryFilter, EOutputFormat::eBinMatrix);
  if (!binary) return;
  m_bOutputsReady = false;
  m_nPosition = m_nDataStart;
  m_nProgress = 0;
  UpdateProgress(0);
  if (!CheckEndMarkForMatrix(false)) return;
  m_sMatrixPath = WithDefaultExtension(*binary, OutputFormat(EOutputFormat::eBinMatrix).extension);
  const std::optional<std::string> text = ChooseOutputFile(kTextTitle, kTextFilter, EOutputFormat::eTxtMatrix);
  if (!text) return;
  m_sTextMatrixPath = WithDefaultExtension(*text, OutputFormat(EOutputFormat::eTxtMatrix).extension);
  if (SamePath(m_sMatrixPath, m_sTextMatrixPath)) {
    GetShell().Prompt(m_sTextMatrixPath, "The text matrix cannot be the matrix file itself", EPromptKind::eInfo,
                      eAnswerOk);
    return;
  }
  if (BeginBinaryMatrix(m_sMatrixPath)) m_bTextMatrixAfter = true;
}

// Converts an existing binary matrix, so no recording needs to be open. The chosen binary name is
// used as is, while the text name gets the default extension. One message is pumped before the
// file is opened.
void CSorvaleDoc::OnMatrixToText() {
  m_nSequentialIndex = -1;
  const std::optional<std::string> binary = GetShell().ChooseFile(
      "Ostrel matrix file Open", "Mtc Ostrel Files (*.mtc)|*.mtc|All Files (*.*)|*.*||", false);
  if (!binary) return;
  m_bOutputsReady = false;
  m_sMatrixPath = *binary;
  const std::optional<std::string> text = ChooseOutputFile(kTextTitle, kTextFilter, EOutputFormat::eTxtMatrix);
  if (!text) return;
  m_sTextMatrixPath = WithDefaultExtension(*text, OutputFormat(EOutputFormat::eTxtMatrix).extension);
  GetShell().PumpOnce();
  OpenMatrixForText();
}

void CSorvaleDoc::OnBatchConvertMatrix() {
  if (!m_pRecordFile || !m_pBoards) return;
  BeginBatchStep();
  ClearChannelMarks();
  m_nSequentialIndex = -1;
  // The binary matrix goes beside m_sOutputPath, and the text matrix takes m_sOutputPath itself.
  const std::string binary = OutputPathInFolder(FolderOfPath(m_sOutputPath), m_sSourcePath, EOutputFormat::eBinMatrix);
  m_bOutputsReady = false;
  m_nPosition = m_nDataStart;
  m_nProgress = 0;
  UpdateProgress(0);
  if (!CheckEndMarkForMatrix(BatchMode())) return;
  m_sMatrixPath = binary;
  m_sTextMatrixPath = m_sOutputPath;
  if (BeginBinaryMatrix(m_sMatrixPath)) m_bTextMatrixAfter = true;
}

void CSorvaleDoc::ConvertBatchBinaryMatrix() {
  if (!m_pRecordFile || !m_pBoards) return;
  BeginBatchStep();
  ClearChannelMarks();
  m_bTextMatrixAfter = false;
  m_nSequentialIndex = -1;
  m_bOutputsReady = false;
  m_bBatchBusy = true;
  // Without a host, the output goes into the source file's folder.
  const std::string folder = m_pHost ? m_pHost->GetBatchTargetFolder() : FolderOfPath(m_sSourcePath);
  const std::string path = OutputPathInFolder(folder, m_sSourcePath, EOutputFormat::eBinMatrix);
  m_nPosition = m_nDataStart;
  m_nProgress = 0;
  UpdateProgress(0);
  // A converter job goes on with its next format when this one cannot be made.
  if (!CheckEndMarkForMatrix(BatchMode()) || !BeginBinaryMatrix(path)) StartNextConverterFormat();
}

void CSorvaleDoc::ConvertBatchTextMatrix() {
  if (!m_pRecordFile || !m_pBoards) return;
  BeginBatchStep();
  ClearChannelMarks();
  m_nSequentialIndex = -1;
  m_bBatchBusy = true;
  m_bOutputsReady = false;
  m_nPosition = m_nDataStart;
  m_nProgress = 0;
  UpdateProgress(0);
  if (!CheckEndMarkForMatrix(false)) return;
  const std::string folder = m_pHost ? m_pHost->GetBatchTargetFolder() : FolderOfPath(m_sSourcePath);
  m_sMatrixPath = OutputPathInFolder(folder, m_sSourcePath, EOutputFormat::eBinMatrix);
  // A source "rec1" gives a text matrix named "mec1" plus the text extension, beside the binary
  // matrix.
  m_sTextMatrixPath = JoinPath(folder, TextMatrixBaseName(m_sSourcePath) + OutputFormat(EOutputFormat::eTxtMatrix).extension);
  if (BeginBinaryMatrix(m_sMatrixPath)) m_bTextMatrixAfter = true;
}
