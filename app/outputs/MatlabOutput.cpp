#include "app/outputs/MatlabOutput.h"

#include <algorithm>

#include "app/ChannelIdNameMap.h"
#include "app/SorvaleMessages.h"
#include "app/outputs/AskUser.h"
#include "app/outputs/CommandGroups.h"
#include "app/outputs/OutputRun.h"
#include "app/outputs/RecordingPass.h"
#include "app/outputs/RecordingView.h"
#include "app/outputs/RunServices.h"
#include "app/outputs/StreamFile.h"
#include "dialogs/CreateOptions.h"
#include "platform/Paths.h"
#include "recording/BlockOutputs.h"
#include "recording/ContinAnalog.h"
#include "recording/MapRecords.h"
#include "recording/RecordFile.h"
#include "recording/SetBoards.h"
#include "velloc/Velloc.h"

namespace {

constexpr const char* kMatNotCreated = "Could not create the output file";
constexpr int32_t kStreamValues = 1024;
constexpr int32_t kStreamNames = 400;
constexpr int32_t kStreamNameLength = 50;

}  // namespace

const SOutputFamily kMatlabFamily{CMatlabOutput::kFamily, &MakeOutput<CMatlabOutput>};

CMatlabOutput::CMatlabOutput(const SOutputContext& context) : CContextOutput(context) {}

SRunOutcome CMatlabOutput::Start(EOutputFormat, EOutputStart start) {
  if (!m_recording.RecordFile() || !m_recording.Boards()) return RunDeclined();
  const EOutputStart kind =
      start == EOutputStart::eMenuBatch || start == EOutputStart::eCommandLineBatch ? start : EOutputStart::eMenu;
  m_start.Begin(kind);
  m_pass.ClearChannelMarks();
  m_bContinuation = false;
  m_nFailures = 0;
  const bool batchStep = kind == EOutputStart::eMenuBatch && m_services.InBatchMode();
  std::string path;
  if (kind == EOutputStart::eMenuBatch) {
    path = m_run.OutputPath();  // as the batch named it
  } else if (kind == EOutputStart::eCommandLineBatch) {
    path = m_start.BatchPath(EOutputFormat::eMatlab);
  } else if (const std::optional<std::string> chosen = m_start.Target(
                 "MatLab file Save As", "MatLab Files (*.mat)|*.mat|All Files (*.*)|*.*||", EOutputFormat::eMatlab, true)) {
    path = *chosen;
  } else {
    return RunEnded();
  }
  // A MAT file is a regular file: a device or pipe is refused before anything is written beside it.
  if (TRunCheck end = m_start.CheckTarget(path, "MATLAB file", !batchStep, batchStep ? eBatchError : 0, true))
    return *end;
  m_sPath = path;
  m_start.ToDataStart(kind != EOutputStart::eCommandLineBatch);
  if (TRunCheck end = CheckEndMark(batchStep)) return *end;
  if (kind == EOutputStart::eMenuBatch && m_services.Settings().exports.matlabDirectWrite) return WriteDirectly();
  // One pass for all channels, or with the "sequentially" option one per
  // channel; in the menu batch the writer goes on with one pass per channel
  // after the pass for all.
  if (kind != EOutputStart::eMenuBatch) ChoosePass(0);
  StartPass();
  return RunGoesOn();
}

SRunOutcome CMatlabOutput::WriteDirectly() {
  // The channels write from the file themselves: no collecting pass.
  m_eState = EState::eWriting;
  const EWriteResult result = WriteFile();
  if (result == EWriteResult::eNextPass) return RunGoesOn();  // the per-channel passes follow
  const bool written = result == EWriteResult::eWritten;
  m_services.Log(written ? MadeMessage("") : NotCreatedMessage(), m_sPath);
  m_services.CloseUnreported();
  return RunEnded(WrittenResult(written));
}

void CMatlabOutput::PrepareForMenuBatch(EOutputFormat format) {
  if (format == EOutputFormat::eMatlab) m_eState = EState::eNone;
}

void CMatlabOutput::AddMarkRecord(const SRecordView& record, uint32_t lastTimeStamp) {
  if (!IsActive()) return;
  AddChannelMark(record.U16(4), lastTimeStamp);
}

bool CMatlabOutput::NamesStreamFile(std::string& base) const {
  if (!IsActive()) return false;
  base = m_sPath.size() > 3 ? m_sPath : m_run.OutputPath();
  return true;
}

void CMatlabOutput::AddStreamRecord(const SRecordView&, uint32_t timeStamp, const uint8_t* stream) {
  if (!IsActive()) return;
  std::vector<double> values(kStreamValues, 0.0);
  SFieldNameArray names(kStreamNames, kStreamNameLength);
  if (GetMessageArray(stream, timeStamp, values.data(), kStreamValues, &names, kStreamNames) == 1 && values[0] != 0.0)
    GroupStreamMessages(values.data(), kStreamValues, &names);
}

std::string CMatlabOutput::StatusText(EStatusPane pane) const {
  if (pane == EStatusPane::eChannel) {
    if (IsActive() && m_run.SequentialIndex() != -1 && m_run.SequentialChannel())
      return m_run.SequentialChannel()->m_sName;
    return {};
  }
  if (m_eState == EState::eWriting) return "Please wait...Writing MatLab file ";
  if (m_eState == EState::eCollecting) return "Creating MatLab file";
  return {};
}

bool CMatlabOutput::BlocksCommand(uint32_t id) const {
  const ECommandGroup group = CommandGroup(id);
  return IsActive() && group != ECommandGroup::eNone && group != ECommandGroup::eInformation;
}

std::string CMatlabOutput::CloseQuestion() const {
  return IsActive() ? "Creating MatLab file from " + m_recording.SourcePath() : std::string();
}

void CMatlabOutput::AddBlockTargets(SBlockOutputs& out, bool) const {
  out.matlabCollect = m_eState == EState::eCollecting;
}

// The end-mark check of the MATLAB commands: true to go on.
TRunCheck CMatlabOutput::CheckEndMark(bool batchMode) {
  return m_start.CheckEndMark(m_sPath, batchMode, true, [this] { m_services.CloseUnreported(); });
}

bool CMatlabOutput::ChoosePass(int from) {
  // The next selected channel the scan met, from the row on, alone; else every channel.
  int32_t row = -1;
  const AChannel* channel = nullptr;
  const CScanTable& table = m_recording.ChannelTable();
  for (int i = std::max(from, 0); !m_recording.Boards()->m_bSecondOption && i < static_cast<int>(table.size()); ++i) {
    if (table[i].firstTimeStamp == -1) continue;
    const AChannel* found = m_recording.Boards()->FindChannel(static_cast<int16_t>(table[i].number));
    if (found && found->m_bSelected) {
      row = i;
      channel = found;
      break;
    }
  }
  m_start.PassOverChannel(row, channel);
  return row != -1;
}

void CMatlabOutput::StartPass() {
  m_start.ToDataStart();
  m_start.BeginPass(false);
  // A sequential pass prepares its one channel.
  m_nFailures += m_pass.BeginChannelExport(m_run.SequentialChannel());
  m_messages.Clear();
  m_services.ShowProgress(0);
  m_eState = EState::eCollecting;
  m_run.Write();
  m_pass.MarkModified(true);
}

CMatlabOutput::EWriteResult CMatlabOutput::WriteFile() {
  if (!m_bContinuation) {
    m_sError.clear();
    std::string error;
    m_hFile.reset(MatOpenReporting(m_sPath.c_str(), "w", error));
    if (!m_hFile) m_sError = error.empty() ? kMatNotCreated : error;
  }
  if (!m_hFile) {
    // The caller ends the conversion with an error, on the file's report
    // line (a converter's job is told by that line alone).
    if (m_services.InBatchMode()) {
      m_services.Log(kMatNotCreated, m_sPath);
    } else if (!m_ask.Unattended()) {
      m_ask.Prompt(m_sPath, kMatNotCreated, EPromptKind::eInfo, eAnswerOk);
    }
    m_eState = EState::eNone;
    m_bContinuation = false;
    m_messages.Clear();
    return EWriteResult::eFailed;
  }
  m_eState = EState::eWriting;
  MATFile* file = m_hFile.get();
  const CSetBoards& boards = *m_recording.Boards();
  m_nFailures += m_pass.WriteChannelExport(file, m_run.SequentialChannel());
  m_nFailures += ::WriteChannelIdNameMap(file, boards);
  m_nFailures += m_messages.WriteStreamVariables(file, m_services.Settings().exports.variablesInStruct != 0);
  m_messages.Clear();
  m_eState = EState::eNone;

  if (ChoosePass(m_run.SequentialIndex() + 1)) {
    m_bContinuation = true;
    StartPass();
    return EWriteResult::eNextPass;
  }
  m_bContinuation = false;
  std::string error;
  // A file without any channel (damaged definitions, nothing selected) holds no recording.
  const bool anyChannel = CountExportedItems(boards) > 0;
  // Only a file with everything in it takes its name.
  const bool keep = m_nFailures == 0 && anyChannel;
  bool closedWell = true;
  m_naming = eCauseNone;
  if (keep)
    closedWell = MatCloseReporting(m_hFile.release(), error, &m_naming) == 0;
  else
    MatAbandon(m_hFile.release());
  const bool written = keep && closedWell;
  if (!closedWell) {
    m_sError = error.empty() ? "the file could not be completed" : error;
  } else if (m_nFailures) {
    m_sError = std::to_string(m_nFailures) + " variables could not be written";
  } else if (!anyChannel) {
    m_sError = "no channel to export";
  }
  m_nFailures = 0;
  // A file not written whole never took the output's name: a file of that
  // name from before stays as it was.
  m_pass.FileFinished();
  return written ? EWriteResult::eWritten : EWriteResult::eFailed;
}

void CMatlabOutput::EndOfData(SOutputReport& report) {
  if (!IsActive()) return;
  EndPass(report);
  report.goesOn = IsCollecting();
}

void CMatlabOutput::EndPass(SOutputReport& report) {
  m_eState = EState::eWriting;
  const EWriteResult result = WriteFile();
  if (result == EWriteResult::eNextPass) return;
  const std::string loss = m_services.DataLossNote();
  const bool written = result == EWriteResult::eWritten;
  report.message1 = written ? MadeMessage(loss) : NotCreatedMessage();
  report.name1 = m_sPath;
  // The stream file is an output of its own: reported by its own state.
  report.message2 =
      report.streamOk ? StreamFileMessage(NamingNote(report.streamFailure, loss)) : StreamFileError(report);
  report.name2 = m_services.StreamFile().Path();
  report.result = report.streamFailure == eCauseNone ? WrittenResult(written) : eBatchError;
  if (written && !report.hadStream)
    SettleEarlierStreamFile(m_sPath, !m_ask.Unattended() && !m_services.Request().convertingAll, m_ask, report);
}

void CMatlabOutput::Abandon() {
  m_hFile.reset();
  if (IsActive()) {
    m_eState = EState::eNone;
    m_bContinuation = false;
    m_messages.Clear();
  }
}

std::string CMatlabOutput::MadeMessage(const std::string& lossNote) const {
  const std::string note = NamingNote(m_naming, lossNote);
  return "MatLab file" + (note.empty() ? std::string(" ") : note);
}

// A file whose folder could not be synced took its name, but the run failed.
int CMatlabOutput::WrittenResult(bool written) const {
  return written && m_naming == eCauseNone ? eBatchMatlabDone : eBatchError;
}

std::string CMatlabOutput::NotCreatedMessage() const {
  std::string message = "MatLab file is not created";
  if (!m_sError.empty()) message += ": " + m_sError;
  return message;
}

void CMatlabOutput::AddChannelMark(uint16_t id, uint32_t timeStamp) {
  m_pass.KeepChannelMark(static_cast<int16_t>(id), timeStamp);
}

void CMatlabOutput::GroupStreamMessages(const double* values, int count, const SFieldNameArray* names) {
  m_messages.GroupStreamMessages(values, count, names, m_recording.MaxRateKHz());
}
