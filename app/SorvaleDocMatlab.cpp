// MATLAB export: the commands, the collecting passes (all channels at once or
// one per channel into the same file), and the writing of the .mat file.

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "app/ChannelIdNameMap.h"
#include "app/OutputFormats.h"
#include "app/SorvaleDoc.h"
#include "app/SorvaleMessages.h"
#include "platform/FileChecks.h"
#include "platform/Paths.h"
#include "platform/ShellGlobals.h"
#include "platform/ShellServices.h"
#include "platform/window/EventLoop.h"
#include "recording/ContinAnalog.h"
#include "recording/ExportOptions.h"

namespace {

constexpr const char* kCannotCreate = "Can't create file";
constexpr const char* kMatNotCreated = "Could not create the output file";

}  // namespace

// The end-mark check of the MATLAB commands: true to go on.
bool CSorvaleDoc::CheckEndMarkForMatlab(bool batchMode) {
  // The end-mark check is handed the cleanup that forgets the text files and clears the converting
  // and scanning flags; the prologue decides whether it runs.
  return m_prologue.CheckEndMark(batchMode, true, [this] {
    ForgetTextFiles();
    m_bConverting = false;
    m_bScanning = false;
  });
}

// Walks the channel table from the given index (a negative one counts as 0), skipping entries the
// scan never met, and takes the first whose channel is in the board set and selected; with entries
// [met but unselected, unmet, met and selected] and from 0 it takes index 2. When none qualifies
// it returns false and leaves the index and channel as they were.
bool CSorvaleDoc::ChooseNextSequentialChannel(int from) {
  for (int i = std::max(from, 0); i < static_cast<int>(m_aChannelTable.size()); ++i) {
    if (m_aChannelTable[i].firstTimeStamp == -1) continue;
    AChannel* channel = m_pBoards->FindChannel(static_cast<int16_t>(m_aChannelTable[i].number));
    if (channel && channel->m_bSelected) {
      m_nSequentialIndex = i;
      m_pSequentialChannel = channel;
      return true;
    }
  }
  return false;
}

// Clears the per-file state; without the second option the passes go one channel at a time from
// the first that qualifies. With the option, or when no channel qualifies, the index stays -1 and
// one pass takes every channel.
void CSorvaleDoc::ChooseMatlabPassLayout() {
  m_nSequentialIndex = -1;
  m_bMatContinuation = false;
  m_pSequentialChannel = nullptr;
  m_nMatFailures = 0;
  if (!m_pBoards->m_bSecondOption) ChooseNextSequentialChannel(0);
}

void CSorvaleDoc::OnConvertToMatlabNow() {
  if (!m_pRecordFile || !m_pBoards) return;
  m_bOutputsReady = false;
  ClearTextMatrixStage();
  std::string path;
  // Converter formats reported by the host mark a converter job: the target comes from the
  // converter's folder and its channel choice, not from a dialog.
  if (m_pHost && m_pHost->GetConverterFormatBits()) {
    m_sOutputFolder = m_pHost->GetConverterOutputFolder();
    path = OutputPathInFolder(m_sOutputFolder, m_sSourcePath, EOutputFormat::eMatlab);
    ApplyConverterChannels();
  } else {
    const std::optional<std::string> chosen = m_prologue.ChooseOutputFile(
        "MatLab file Save As", "MatLab Files (*.mat)|*.mat|All Files (*.*)|*.*||", EOutputFormat::eMatlab);
    if (!chosen) return;
    path = *chosen;
    // Only a name with no dot at all gets the MATLAB extension: "rec" becomes "rec" plus the
    // extension, while "rec.v2" stays as typed.
    if (FileNameOfPath(path).find('.') == std::string::npos) path += OutputFormat(EOutputFormat::eMatlab).extension;
  }
  ClearChannelMarks();
  // The target is tried before anything is read, so an unwritable path stops the command with
  // nothing started.
  if (!m_prologue.TestCreatePath(path)) {
    GetShell().Prompt(kCannotCreate, path, EPromptKind::eInfo, eAnswerOk);
    Log(kCannotCreate, path);
    // A converter job goes on with its next format.
    return StartNextConverterFormat();
  }
  m_sMatPath = path;
  // Each command starts reading at the first data record, with the progress display at 0.
  m_nPosition = m_nDataStart;
  m_nProgress = 0;
  UpdateProgress(0);
  // A refused end-mark check also hands a converter job on to its next format.
  if (!CheckEndMarkForMatlab(false)) return StartNextConverterFormat();
  ChooseMatlabPassLayout();
  StartMatlabPass();
}

// The menu batch's variant writes to m_sOutputPath and reports through the batch results instead
// of the converter queue.
void CSorvaleDoc::OnBatchConvertMatlabNow() {
  if (!m_pRecordFile || !m_pBoards) return;
  BeginBatchStep();
  ClearChannelMarks();
  ClearTextMatrixStage();
  // The sequential state is reset without choosing a channel, so the first pass always takes every
  // channel.
  m_nSequentialIndex = -1;
  m_pSequentialChannel = nullptr;
  m_bMatContinuation = false;
  m_nMatFailures = 0;
  if (!m_prologue.TestCreatePath(m_sOutputPath)) {
    // In the menu batch nobody is asked: the failure is logged and posted as an error result.
    if (BatchMode()) {
      Log(kCannotCreate, m_sOutputPath);
      PostBatchResult(eBatchError);
    } else {
      GetShell().Prompt(kCannotCreate, m_sOutputPath, EPromptKind::eInfo, eAnswerOk);
      Log(kCannotCreate, m_sOutputPath);
    }
    return;
  }
  m_sMatPath = m_sOutputPath;
  m_nPosition = m_nDataStart;
  m_nProgress = 0;
  UpdateProgress(0);
  if (!CheckEndMarkForMatlab(BatchMode())) return;
  // With direct writing the file is written at once; a per-channel continuation returns eNextPass
  // and its passes report when they end.
  if (g_bMatlabDirectWrite) {
    // The channels write from the file themselves: no collecting pass.
    m_eMatlabState = EMatlabState::eWriting;
    const EMatWriteResult result = WriteMatFile();
    if (result == EMatWriteResult::eNextPass) return;  // the per-channel passes follow
    const bool written = result == EMatWriteResult::eWritten;
    Log(written ? "MatLab file " : MatNotCreatedMessage(), m_sMatPath);
    ForgetTextFiles();
    m_bConverting = false;
    m_bScanning = false;
    PostBatchResult(written ? eBatchMatlabDone : eBatchError);
    return;
  }
  // One pass for all channels; with the "sequentially" option the writer
  // then goes on with one pass per channel.
  StartMatlabPass();
}

void CSorvaleDoc::ConvertBatchMatlabNow() {
  if (!m_pRecordFile || !m_pBoards) return;
  BeginBatchStep();
  ClearChannelMarks();
  ClearTextMatrixStage();
  m_bOutputsReady = false;
  // The batch stays busy for this command; each early return below clears the flag again.
  m_bBatchBusy = true;
  const std::string folder = m_pHost ? m_pHost->GetBatchTargetFolder() : FolderOfPath(m_sSourcePath);
  const std::string path = OutputPathInFolder(folder, m_sSourcePath, EOutputFormat::eMatlab);
  m_nPosition = m_nDataStart;
  m_nProgress = 0;
  if (!m_prologue.TestCreatePath(path)) {
    GetShell().Prompt(kCannotCreate, path, EPromptKind::eInfo, eAnswerOk);
    Log(m_prologue.CannotCreateMessage(), path);
    m_bBatchBusy = false;
    return;
  }
  m_sMatPath = path;
  if (!CheckEndMarkForMatlab(false)) {
    m_bBatchBusy = false;
    return;
  }
  ChooseMatlabPassLayout();
  StartMatlabPass();
}

void CSorvaleDoc::StartMatlabPass() {
  m_nProgress = 0;
  m_nPosition = m_nDataStart;
  UpdateProgress(0);
  bool closed = false;
  // The data length is the closed length less the data start, floored at 0: a closed length of
  // 1000 with data starting at 1200 gives 0.
  m_nDataLength = std::max<int64_t>(0, m_pRecordFile->CheckClosed(closed) - m_nDataStart);
  m_bConverting = false;
  // The recording is rewound before the channels prepare, so the pass reads from the start.
  RewindRecording();
  const double start = m_pBoards->m_dExportStart;
  const double end = m_pBoards->m_dExportEnd;
  // Continuous analog channels with an interleave of 2 are left unprepared; each other channel
  // whose BeginExport fails adds one to the failure count that later decides whether the file is
  // kept.
  auto prepare = [&](AChannel& channel) {
    auto* continuous = dynamic_cast<CContinAnalog*>(&channel);
    if (continuous && continuous->m_nInterleave == 2) return;
    if (!channel.BeginExport(start, end, *m_pBoards)) ++m_nMatFailures;
  };
  for (int b = 0; b < m_pBoards->GetBoardCount(); ++b) {
    CBoard* board = m_pBoards->GetBoard(b);
    for (int c = 0; c < board->GetChannelCount(); ++c) {
      // The shell is pumped once per channel so the program keeps answering while a large board
      // set prepares.
      GetShell().PumpOnce();
      if (m_nSequentialIndex == -1) prepare(*board->GetChannel(c));
    }
    // Port buffers are reset on every board in both layouts.
    board->ResetPortBuffers();
  }
  // A sequential pass prepares its one channel once.
  if (m_nSequentialIndex != -1 && m_pSequentialChannel) prepare(*m_pSequentialChannel);
  ClearCommandMessages();
  m_nProgress = 0;
  UpdateProgress(0);
  // From here the step hands records to the collecting pass, and the document is marked as
  // modified.
  m_eMatlabState = EMatlabState::eCollecting;
  m_bOutputsReady = true;
  SetModifiedFlag(true);
}

CSorvaleDoc::EMatWriteResult CSorvaleDoc::WriteMatFile() {
  // Only the first pass opens the file; a continuation writes into the file the earlier pass left
  // open, so every per-channel pass ends up in one file.
  if (!m_bMatContinuation) {
    m_sMatError.clear();
    std::string error;
    m_hMatFile.reset(MatOpenReporting(m_sMatPath.c_str(), "w", error));
    if (!m_hMatFile) m_sMatError = error.empty() ? kMatNotCreated : error;
  }
  // Without a file the target is removed, the user or the batch is told, and the MATLAB state is
  // cleared so no further pass follows.
  if (!m_hMatFile) {
    // The empty file the job's start made stays no longer.
    RemoveIncompleteOutput(m_sMatPath);
    if (BatchMode()) {
      Log(kMatNotCreated, m_sMatPath);
      PostBatchResult(eBatchError);
    } else {
      GetShell().Prompt(m_sMatPath, kMatNotCreated, EPromptKind::eInfo, eAnswerOk);
    }
    m_eMatlabState = EMatlabState::eNone;
    m_bMatContinuation = false;
    ClearCommandMessages();
    return EMatWriteResult::eFailed;
  }
  m_eMatlabState = EMatlabState::eWriting;
  MATFile* file = m_hMatFile.get();
  // An all-channel pass writes every channel and each board's ports; a sequential pass writes only
  // its channel.
  if (m_nSequentialIndex == -1) {
    for (int b = 0; b < m_pBoards->GetBoardCount(); ++b) {
      CBoard* board = m_pBoards->GetBoard(b);
      for (int c = 0; c < board->GetChannelCount(); ++c) {
        GetShell().PumpOnce();
        m_nMatFailures += board->GetChannel(c)->WriteMatlab(file, *m_pBoards);
      }
      m_nMatFailures += board->WriteMatlabPorts(file);
    }
  } else if (m_pSequentialChannel) {
    m_nMatFailures += m_pSequentialChannel->WriteMatlab(file, *m_pBoards);
  }
  m_nMatFailures += WriteChannelIdNameMap(file);
  m_nMatFailures += WriteStreamVariables(file);
  ClearCommandMessages();
  m_eMatlabState = EMatlabState::eNone;

  // When another channel qualifies, the file stays open and a new pass starts at the data start
  // for that channel.
  if (!m_pBoards->m_bSecondOption && ChooseNextSequentialChannel(m_nSequentialIndex + 1)) {
    m_bMatContinuation = true;
    StartMatlabPass();
    return EMatWriteResult::eNextPass;
  }
  m_bMatContinuation = false;
  m_nSequentialIndex = -1;
  m_pSequentialChannel = nullptr;
  std::string error;
  // A file without any channel (damaged definitions, nothing selected) holds no recording.
  const bool anyChannel = CountExportedItems() > 0;
  // Only a file with everything in it takes its name.
  const bool keep = m_nMatFailures == 0 && anyChannel;
  bool closedWell = true;
  // A kept file is closed and must close cleanly; any other file is abandoned.
  if (keep)
    closedWell = MatCloseReporting(m_hMatFile.release(), error) == 0;
  else
    MatAbandon(m_hMatFile.release());
  const bool written = keep && closedWell;
  // Only one reason is kept: a failed close outranks the failure count, which outranks an empty
  // selection; 3 failures give "3 variables could not be written".
  if (!closedWell) {
    m_sMatError = error.empty() ? "the file could not be completed" : error;
  } else if (m_nMatFailures) {
    m_sMatError = std::to_string(m_nMatFailures) + " variables could not be written";
  } else if (!anyChannel) {
    m_sMatError = "no channel to export";
  }
  m_nMatFailures = 0;
  // Nothing half-made stays behind under the output's name.
  if (!written) RemoveIncompleteOutput(m_sMatPath);
  // The main frame is posted WM_CONVERT_NEXT_MATLAB after the last pass whether or not the file
  // was written, provided there is a loop, a host and a frame window.
  if (m_pLoop && m_pHost && m_pHost->GetMainFrameWindow() != kNoWindow) {
    m_pLoop->PostMessage(m_pHost->GetMainFrameWindow(), WM_CONVERT_NEXT_MATLAB, 0, 0);
  }
  return written ? EMatWriteResult::eWritten : EMatWriteResult::eFailed;
}

// Fills the two report lines at the end of the data, one for the MATLAB file and one for the
// stream file, unless another per-channel pass has just started.
void CSorvaleDoc::EndOfMatlabData(std::string& message1, std::string& name1, std::string& message2,
                                  std::string& name2, bool streamOk) {
  m_eMatlabState = EMatlabState::eWriting;
  const EMatWriteResult result = WriteMatFile();
  if (result == EMatWriteResult::eNextPass) return;
  const std::string loss = DataLossNote();
  // A written file with lost data reads "MatLab file" followed by the loss note, e.g. "MatLab file
  // - incomplete: ..."; a failed one gives the reason from MatNotCreatedMessage.
  message1 = result != EMatWriteResult::eWritten ? MatNotCreatedMessage() : loss.empty() ? "MatLab file " : "MatLab file" + loss;
  name1 = m_sMatPath;
  // The stream file is an output of its own: reported by its own state.
  message2 = streamOk ? "Stream file " : "Error in the output file (disk is full)";
  name2 = m_sStreamPath;
  if (!streamOk) RemoveIncompleteOutput(m_sStreamPath);
  // The batch counts as done only when both the .mat file and the stream file were written.
  PostBatchResult(result == EMatWriteResult::eWritten && streamOk ? eBatchMatlabDone : eBatchError);
}

// Appends the recorded reason when there is one: "MatLab file is not created: no channel to
// export".
std::string CSorvaleDoc::MatNotCreatedMessage() const {
  std::string message = "MatLab file is not created";
  if (!m_sMatError.empty()) message += ": " + m_sMatError;
  return message;
}

// Counts selected channels and ports over all boards, whether or not any data reached them.
int CSorvaleDoc::CountExportedItems() const {
  int count = 0;
  for (int b = 0; b < m_pBoards->GetBoardCount(); ++b) {
    CBoard* board = m_pBoards->GetBoard(b);
    for (int c = 0; c < board->GetChannelCount(); ++c) count += board->GetChannel(c)->m_bSelected ? 1 : 0;
    for (int p = 0; p < board->GetPortCount(); ++p) count += board->GetPort(p)->m_bSelected ? 1 : 0;
  }
  return count;
}

void CSorvaleDoc::AddChannelMark(uint16_t id, uint32_t timeStamp) {
  // The id is read as a signed number, so ids above 32767 turn negative and are dropped with 0.
  const int16_t number = static_cast<int16_t>(id);
  if (number <= 0 || !m_pBoards) return;
  // The board index is the ten-thousands digit less one: number 20003 gives 20003 / 10000 - 1 = 1,
  // the second board.
  if (CBoard* board = m_pBoards->GetBoard(number / 10000 - 1)) board->AddMark(number, timeStamp);
}

void CSorvaleDoc::GroupStreamMessages(const double* values, int count, const SFieldNameArray* names) {
  // The messages are grouped by the command-message map against the master rate found when the
  // recording was opened.
  m_mapCommandMessages.GroupStreamMessages(values, count, names, m_fMaxRateKHz);
}

int CSorvaleDoc::WriteChannelIdNameMap(MATFile* file) { return ::WriteChannelIdNameMap(file, *m_pBoards); }

int CSorvaleDoc::WriteStreamVariables(MATFile* file) {
  // A nonzero g_bVariablesInStruct asks the map to write its variables in struct form.
  return m_mapCommandMessages.WriteStreamVariables(file, g_bVariablesInStruct != 0);
}
