/*
 * Writes a binary matrix from a record-driven pass and, when asked, a text matrix from that binary
 * matrix in a later stage that steps over rows instead of records. Start and the two commands
 * choose and claim the paths and check the end mark; BeginBinary then builds one column per
 * selected channel and creates the file. EndOfData ends the binary pass. When a text stage
 * follows, it keeps the file open (m_bHeldForText), StartNextStage calls OpenForText, and TakeStep
 * writes row chunks until the stage reports. A non-null m_pFile is what makes the output active,
 * so every failure path and Abandon reset it together with the stage flags.
 */
#include "app/outputs/MatrixOutput.h"

#include <algorithm>
#include <filesystem>
#include <utility>

#include "app/SorvaleMessages.h"
#include "app/outputs/AskUser.h"
#include "app/outputs/CommandGroups.h"
#include "app/outputs/OutputRun.h"
#include "app/outputs/RecordingPass.h"
#include "app/outputs/RecordingView.h"
#include "app/outputs/RunServices.h"
#include "dialogs/CreateOptions.h"
#include "platform/FileChecks.h"
#include "platform/Paths.h"
#include "recording/ContinAnalog.h"
#include "recording/MatrixFile.h"
#include "recording/RecordFile.h"
#include "recording/SetBoards.h"

namespace {

constexpr const char* kBinaryTitle = "Ostrel matrix file Save As";
constexpr const char* kBinaryFilter = "Txt Ostrel Files (*.mtc)|*.mtc|All Files (*.*)|*.*||";
constexpr const char* kTextTitle = "Txt matrix file Save As";
constexpr const char* kTextFilter = "Txt Matrics Files (*.txt)|*.txt|All Files (*.*)|*.*||";
// The outputs of a recording this family writes, as the run's register knows them.
constexpr const char* kBinaryMatrixOutput = "binary matrix";
constexpr const char* kTextMatrixOutput = "text matrix";

// A chosen name without an extension gets the default one.
std::string WithDefaultExtension(const std::string& path, const char* extension) {
  // Only the file-name part is checked for a dot, so a dotted folder does not count: "data.v2/run"
  // gets the extension, while "run.mtc" stays as it is.
  return FileNameOfPath(path).find('.') == std::string::npos ? path + extension : path;
}

// Tells whether both names reach one file, even when spelled differently.
bool SamePath(const std::string& a, const std::string& b) {
  std::error_code error;
  // equivalent fails when a path does not exist yet (a new text matrix, say), so weakly canonical
  // forms are compared next. These resolve the existing prefix and normalize the rest.
  if (std::filesystem::equivalent(a, b, error)) return true;
  return std::filesystem::weakly_canonical(a, error) == std::filesystem::weakly_canonical(b, error);
}

// "<what> is not created" with the cause the matrix file met.
std::string NotCreated(const char* what, const CMatrixFile& file) {
  std::string line = std::string(what) + " is not created";
  // The file's error text wins over the stop, so a failed and stopped conversion reports its
  // error.
  if (!file.GetError().empty()) return line + ": " + file.GetError();
  if (file.IsStopped()) return line + ": the conversion was stopped";
  return line;
}

}  // namespace

// The document fills its matrix slot through this factory.
const SOutputFamily kMatrixFamily{CMatrixOutput::kFamily, &MakeOutput<CMatrixOutput>};

CMatrixOutput::CMatrixOutput(const SOutputContext& context) : CContextOutput(context) {}

CMatrixOutput::~CMatrixOutput() = default;

SRunOutcome CMatrixOutput::Start(EOutputFormat format, EOutputStart start) {
  // BeginBinary dereferences Boards(), so a recording without a record file or boards declines the
  // run.
  if (!m_recording.RecordFile() || !m_recording.Boards()) return RunDeclined();
  // A command-line batch keeps its start kind. Menu starts become eMenu for the binary matrix and
  // eMenuBatch for the text matrix.
  const bool line = start == EOutputStart::eCommandLineBatch;
  if (format == EOutputFormat::eBinMatrix) {
    Begin(line ? start : EOutputStart::eMenu);
    std::string path;
    if (line) {
      path = m_start.BatchPath(EOutputFormat::eBinMatrix);
    } else if (const std::optional<std::string> chosen =
                   m_start.Target(kBinaryTitle, kBinaryFilter, EOutputFormat::eBinMatrix, true)) {
      path = *chosen;
    } else {
      return RunEnded();
    }
    // The target is claimed before the data start and the end-mark check, and a refusal ends the
    // run.
    if (TRunCheck end = ClaimTarget(path, kBinaryMatrixOutput)) return *end;
    m_start.ToDataStart();
    if (TRunCheck end = CheckEndMark(path, m_services.InBatchMode())) return *end;
    return BeginBinary(path, false);
  }
  // The text matrix: its binary matrix first, in its folder.
  Begin(line ? start : EOutputStart::eMenuBatch);
  // Outside the command-line batch, the text matrix is the run's output path, and its binary
  // matrix is made beside it in the same folder.
  const std::string folder = line ? m_start.BatchFolder() : FolderOfPath(m_run.OutputPath());
  m_sMatrixPath = m_start.PathInFolder(folder, EOutputFormat::eBinMatrix);
  m_sTextMatrixPath = line ? m_start.PathInFolder(folder, EOutputFormat::eTxtMatrix) : m_run.OutputPath();
  // Both targets are claimed, the text first; either refusal ends the run before any file is made.
  if (TRunCheck end = ClaimTarget(m_sTextMatrixPath, kTextMatrixOutput)) return *end;
  if (TRunCheck end = ClaimTarget(m_sMatrixPath, kBinaryMatrixOutput)) return *end;
  m_start.ToDataStart();
  // The end mark is checked against the text matrix, with batch mode only for menu starts.
  if (TRunCheck end = CheckEndMark(m_sTextMatrixPath, !line && m_services.InBatchMode())) return *end;
  return BeginBinary(m_sMatrixPath, true);
}

SRunOutcome CMatrixOutput::RunCommand(EOutputCommand command) {
  if (command == EOutputCommand::eMatrixToText) return MatrixToText();
  if (command == EOutputCommand::eMapToTextMatrix) return MapToTextMatrix();
  return RunDeclined();
}

void CMatrixOutput::PrepareForMenuBatch(EOutputFormat format) {
  if (format == EOutputFormat::eTxtMatrix) m_bTextAfter = false;
}

std::string CMatrixOutput::StatusText(EStatusPane pane) const {
  if (pane != EStatusPane::eState || !IsActive()) return {};
  return IsTextStage() ? "Creating Text matrix file " : "Creating Binary matrix file";
}

bool CMatrixOutput::BlocksCommand(uint32_t id) const {
  switch (CommandGroup(id)) {
    case ECommandGroup::eTextLike:
    case ECommandGroup::eEngineLike:
      return m_run.RecordsFlow() && IsActive();
    case ECommandGroup::eMatrixStart:
    case ECommandGroup::eMatlabStart:
    case ECommandGroup::eOptions:
      return IsActive();
    default:
      return false;
  }
}

std::string CMatrixOutput::CloseQuestion() const {
  return IsWritingText() ? "Creating txt matrix file from " + m_sMatrixPath : std::string();
}

void CMatrixOutput::AddBlockTargets(SBlockOutputs& out, bool) const { out.matrix = m_pFile.get(); }

bool CMatrixOutput::HasFailed() const { return m_pFile && !m_pFile->GetError().empty(); }

// ---- the stages -------------------------------------------------------------

void CMatrixOutput::Begin(EOutputStart kind) {
  m_start.Begin(kind);
  m_bTextAfter = false;
  m_pass.ClearChannelMarks();
}

SRunOutcome CMatrixOutput::Fail(const std::string& path, const std::string& error, const std::string& line) {
  if (!m_ask.Unattended()) m_ask.Prompt(path, error, EPromptKind::eInfo, eAnswerOk);
  m_services.Log(line, path);
  return RunEnded(eBatchError);
}

TRunCheck CMatrixOutput::ClaimTarget(const std::string& path, const char* what) {
  const bool batch = m_services.InBatchMode();
  return m_start.ClaimTarget(path, what, !batch, eBatchError);
}

TRunCheck CMatrixOutput::CheckEndMark(const std::string& output, bool batchMode) {
  return m_start.CheckEndMark(output, batchMode, true, [this] { m_services.CloseUnreported(); });
}

SRunOutcome CMatrixOutput::BeginBinary(const std::string& path, bool textAfter) {
  m_start.ToDataStart();
  m_start.BeginPass();

  // One column per selected channel, in board and channel order.
  const CSetBoards& boards = *m_recording.Boards();
  std::vector<SMatrixColumn> columns;
  for (int b = 0; b < boards.GetBoardCount(); ++b) {
    const CBoard* board = boards.GetBoard(b);
    for (int c = 0; c < board->GetChannelCount(); ++c) {
      const AChannel* channel = board->GetChannel(c);
      if (!channel->m_bSelected) continue;
      SMatrixColumn column;
      column.nChannel = channel->m_nNumber;
      column.fRate = channel->m_fRate;
      // A channel counts as analog only when the cast succeeds and IsAnalog agrees; every other
      // channel becomes a kind-4 column of one sample.
      if (const auto* analog = dynamic_cast<const AChanAnalog*>(channel); analog && channel->IsAnalog()) {
        column.nKind = analog->m_nMode;
        // Old files' continuous blocks carry no time stamp.
        const CContinAnalog* continuous = channel->AsContinuous();
        // Unless a continuous block carries no time stamp, two samples of each item are taken off.
        // An item of 130 with stamps gives 128 samples, and the clamp keeps the value within
        // int16_t.
        const int stamp = continuous && !continuous->HasTimeStampedItems() ? 0 : 2;
        column.nSamplesPerItem = static_cast<int16_t>(std::clamp(channel->GetItemLength() - stamp, 0, 32767));
        column.nPreSamples =
            analog->m_nMode == 0 ? column.nSamplesPerItem : static_cast<int16_t>(channel->GetPreTriggerCount());
      } else {
        column.nKind = 4;
        column.nSamplesPerItem = 1;
        column.nPreSamples = 1;
      }
      // The loop does not break, so the last scan-table entry with the channel's number sets the
      // first time stamp.
      for (const SScanTableEntry& entry : m_recording.ChannelTable()) {
        if (entry.number == static_cast<uint16_t>(channel->m_nNumber)) column.nFirstTimeStamp = entry.firstTimeStamp;
      }
      columns.push_back(column);
    }
  }
  const SRecordingHeader& header = m_recording.Header();
  SMatrixRecording recording;
  recording.uAppVersion = header.appVersion;
  recording.uHour = header.time[0];
  recording.uMinute = header.time[1];
  recording.uSecond = header.time[2];
  recording.uHundredths = header.time[3];
  recording.uDay = header.date[0];
  recording.uMonth = header.date[1];
  recording.uYear = header.Year();
  recording.uWeekday = header.weekday;
  recording.dExportStart = boards.m_dExportStart;
  recording.dRecordingStart = boards.m_dRecordingStart;

  auto matrix = std::make_unique<CMatrixFile>();
  // The file runs pending events through the pump and stops once it returns false.
  matrix->SetPump([this] { return PumpUnlessClosing(); });
  if (!matrix->Create(path, columns, recording)) {
    // The error and the report line are read before reset, because NotCreated needs the file.
    const std::string error = matrix->GetError();
    const std::string line = NotCreated("Matrix file", *matrix);
    matrix.reset();
    return Fail(path, error, line);
  }
  m_sMatrixPath = path;
  m_pFile = std::move(matrix);
  m_bTextAfter = textAfter;
  m_services.ShowProgress(0);
  // From the next step on, the records go to the open file.
  m_run.Write();
  m_pass.MarkModified(true);
  return RunGoesOn();
}

void CMatrixOutput::EndOfData(SOutputReport& report) {
  if (!IsActive()) return;
  // A text stage reads the binary matrix this pass wrote, through the file
  // still open: another run may give a matrix of its own that name
  // meanwhile. One kept takes its name only once the text matrix is whole;
  // one made only for the text matrix never does.
  const bool textAfter = m_bTextAfter;
  // With a text stage, EndBinaryForText is told whether to keep the binary matrix. Otherwise Close
  // runs first, and the pass is whole only with no error and no stop.
  const bool complete = textAfter ? m_pFile->EndBinaryForText(!m_services.Settings().m_bDeleteBinaryMatrix)
                                  : m_pFile->Close() && m_pFile->GetError().empty() && !m_pFile->IsStopped();
  // The message and the naming cause are taken before the file may be reset.
  const std::string notCreated = NotCreated("Matrix file", *m_pFile);
  const EFileCause named = m_pFile->FolderNotSynced() ? eCauseFolderNotSynced : eCauseNone;
  // Only a whole binary matrix awaiting its text stage stays open; every other outcome releases
  // it.
  if (!complete || !textAfter) m_pFile.reset();
  m_bHeldForText = complete && textAfter;
  if (complete && textAfter) return;  // the text stage reports
  report.message1 = OutputEndMessage(complete, "Matrix file", NamingNote(named, m_services.DataLossNote()), notCreated);
  report.name1 = m_sMatrixPath;
  m_bTextAfter = false;
  // A folder that was not synced makes the step an error even when the file is whole.
  report.result = complete && named == eCauseNone ? eBatchMatrixDone : eBatchError;
}

SRunOutcome CMatrixOutput::OpenForText() {
  const SMatrixTextOptions options = m_services.Settings();
  // The binary matrix of the pass that ended, or one chosen by the user.
  std::unique_ptr<CMatrixFile> matrix = std::exchange(m_pFile, nullptr);
  m_bHeldForText = false;
  bool opened = false;
  if (SamePath(m_sMatrixPath, m_sTextMatrixPath)) {
    // The same path for both files leaves opened false. An empty file is made only so that
    // GetError can be read below.
    if (!matrix) matrix = std::make_unique<CMatrixFile>();
  } else if (matrix) {
    // A held binary matrix writes its text through the file still open.
    opened = matrix->StartText(m_sTextMatrixPath, options);
  } else {
    matrix = std::make_unique<CMatrixFile>();
    matrix->SetPump([this] { return PumpUnlessClosing(); });
    // MatrixToText has no held file, so the binary matrix is opened from its path.
    opened = matrix->OpenForText(m_sMatrixPath, m_sTextMatrixPath, options);
  }
  if (!opened) {
    const std::string error =
        matrix->GetError().empty() ? "The text matrix cannot be the matrix file itself" : matrix->GetError();
    matrix.reset();
    return Fail(m_sTextMatrixPath, error, "Text matrix is not created: " + error);
  }
  m_pFile = std::move(matrix);
  // From here on, progress counts rows, and m_bToText makes IsTextStage and TakesOwnSteps true.
  m_run.BeginRows(m_pFile->GetRowCount());
  m_bToText = true;
  m_services.ShowProgress(0);
  m_pass.MarkModified(true);
  return RunGoesOn();
}

SRunOutcome CMatrixOutput::TakeStep() {
  // Each step writes one chunk and moves the rows on by the rows per chunk; false means the stage
  // ended.
  if (m_pFile->WriteTextRows()) {
    m_run.AdvanceRows(m_pFile->GetRowsPerChunk());
    return RunGoesOn();
  }
  m_pFile->Close();
  const bool complete = m_pFile->IsTextComplete();
  const std::string notCreated = NotCreated("Text matrix", *m_pFile);
  // The binary matrix kept beside a whole text matrix takes its name after
  // it: with a loss, or when it could not, it has a line of its own.
  const bool binaryPublished = m_pFile->IsBinaryPublished();
  // The error is kept only for a whole text matrix, where it belongs to the kept binary matrix's
  // naming.
  const std::string binaryError = complete ? m_pFile->GetError() : std::string();
  const EFileCause named = m_pFile->FolderNotSynced() ? eCauseFolderNotSynced : eCauseNone;
  m_pFile.reset();
  m_bToText = false;
  m_services.ShowProgress(100);
  int result = eBatchError;
  if (complete) {
    const std::string lossNote = NamingNote(named, m_services.DataLossNote());
    // A published binary matrix with a loss or naming note gets its own line.
    if (binaryPublished && !lossNote.empty()) m_services.Log("Matrix file" + lossNote, m_sMatrixPath);
    if (!binaryError.empty()) m_services.Log("Matrix file is not created: " + binaryError, m_sMatrixPath);
    m_services.Log("Text matrix" + lossNote, m_sTextMatrixPath);
    // Done only when the binary matrix took its name without an error and the folder was synced.
    if (binaryError.empty() && named == eCauseNone) result = eBatchMatrixDone;
  } else {
    // Stopped or failed: the rows written so far never took the text
    // matrix's name.
    m_services.Log(notCreated, m_sTextMatrixPath);
  }
  // The stage is over, so the modified mark set when it opened is cleared.
  m_pass.MarkModified(false);
  return RunEnded(result);
}

void CMatrixOutput::Abandon() {
  // The file is told to give up before release, and the flags are cleared so that no next stage
  // follows.
  if (m_pFile) m_pFile->Abandon();
  m_pFile.reset();
  m_bHeldForText = false;
  m_bToText = false;
  m_bTextAfter = false;
}

SRunOutcome CMatrixOutput::StartNextStage() {
  if (!m_bTextAfter) {
    // A binary matrix kept for a text stage that was called off is let go.
    if (std::exchange(m_bHeldForText, false)) m_pFile.reset();
    return RunDeclined();
  }
  // Channel marks from the binary pass are cleared before the text stage starts.
  m_pass.ClearChannelMarks();
  m_bTextAfter = false;
  return OpenForText();
}

// ---- the commands -----------------------------------------------------------

SRunOutcome CMatrixOutput::MapToTextMatrix() {
  // Like Start, needs the record file and boards for BeginBinary.
  if (!m_recording.RecordFile() || !m_recording.Boards()) return RunDeclined();
  Begin(EOutputStart::eMenu);
  const std::optional<std::string> binary =
      m_start.ChooseOutputFile(kBinaryTitle, kBinaryFilter, EOutputFormat::eBinMatrix);
  if (!binary) return RunEnded();
  m_start.ToDataStart();
  m_sMatrixPath = WithDefaultExtension(*binary, OutputFormat(EOutputFormat::eBinMatrix).extension);
  // Checks the end mark against the binary path before the text path is even asked for.
  if (TRunCheck end = CheckEndMark(m_sMatrixPath, false)) return *end;
  const std::optional<std::string> text = m_start.ChooseOutputFile(kTextTitle, kTextFilter, EOutputFormat::eTxtMatrix);
  if (!text) return RunEnded();
  m_sTextMatrixPath = WithDefaultExtension(*text, OutputFormat(EOutputFormat::eTxtMatrix).extension);
  // A text matrix on the binary matrix is refused here, before any target is claimed.
  if (SamePath(m_sMatrixPath, m_sTextMatrixPath)) {
    m_ask.Prompt(m_sTextMatrixPath, "The text matrix cannot be the matrix file itself", EPromptKind::eInfo, eAnswerOk);
    return RunEnded();
  }
  if (TRunCheck end = ClaimTarget(m_sMatrixPath, kBinaryMatrixOutput)) return *end;
  if (TRunCheck end = ClaimTarget(m_sTextMatrixPath, kTextMatrixOutput)) return *end;
  // The binary pass runs with textAfter, so EndOfData keeps the file for OpenForText.
  return BeginBinary(m_sMatrixPath, true);
}

// False when no event could be pumped or the document is to close; either stops the file's work.
bool CMatrixOutput::PumpUnlessClosing() { return m_services.PumpOnce() && !m_run.IsCloseRequested(); }

SRunOutcome CMatrixOutput::MatrixToText() {
  Begin(EOutputStart::eMenu);
  // An existing binary matrix is read, so no recording is needed and only the text path is
  // claimed.
  const std::optional<std::string> binary = m_start.ChooseExistingOutput(
      "Ostrel matrix file Open", "Mtc Ostrel Files (*.mtc)|*.mtc|All Files (*.*)|*.*||", EOutputFormat::eBinMatrix);
  if (!binary) return RunEnded();
  m_sMatrixPath = *binary;
  const std::optional<std::string> text = m_start.ChooseOutputFile(kTextTitle, kTextFilter, EOutputFormat::eTxtMatrix);
  if (!text) return RunEnded();
  m_sTextMatrixPath = WithDefaultExtension(*text, OutputFormat(EOutputFormat::eTxtMatrix).extension);
  if (TRunCheck end = ClaimTarget(m_sTextMatrixPath, kTextMatrixOutput)) return *end;
  // Lets pending events run once before the text matrix is opened.
  m_services.PumpOnce();
  return OpenForText();
}
