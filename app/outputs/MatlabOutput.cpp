#include "app/outputs/MatlabOutput.h"

#include <algorithm>

#include "app/ChannelIdNameMap.h"
#include "app/SorvaleDocHost.h"
#include "app/SorvaleMessages.h"
#include "app/outputs/ConversionContext.h"
#include "app/outputs/ConversionStart.h"
#include "platform/Paths.h"
#include "platform/ShellGlobals.h"
#include "platform/ShellServices.h"
#include "platform/window/EventLoop.h"
#include "recording/BlockOutputs.h"
#include "recording/ContinAnalog.h"
#include "recording/ExportOptions.h"
#include "recording/RecordFile.h"
#include "recording/SetBoards.h"
#include "recording/TimeRange.h"

namespace {

constexpr const char* kCannotCreate = "Can't create file";
constexpr const char* kMatNotCreated = "Could not create the output file";

}  // namespace

const SOutputFamily kMatlabFamily{CMatlabOutput::kFamily, &MakeOutput<CMatlabOutput>};

void CMatlabOutput::Start(EOutputFormat, EOutputStart start) {
  switch (start) {
    case EOutputStart::eMenuBatch:
      return StartForMenuBatch();
    case EOutputStart::eCommandLineBatch:
      return StartForLineBatch();
    default:
      return StartFromMenu();
  }
}

void CMatlabOutput::AddMarkRecord(const SRecordView& record, uint32_t lastTimeStamp) {
  if (!IsActive()) return;
  if (const IDocumentOutput* text = m_doc.FindOutputOf(EOutputFamily::eText); text && text->IsActive()) return;
  AddChannelMark(record.U16(4), lastTimeStamp);
}

void CMatlabOutput::AddBlockTargets(SBlockOutputs& out, bool) const {
  out.matlabCollect = m_eState == EState::eCollecting;
}

// The end-mark check of the MATLAB commands: true to go on.
bool CMatlabOutput::CheckEndMark(bool batchMode) {
  return m_doc.Prologue().CheckEndMark(m_sPath, batchMode, true, [this] {
    m_doc.ForgetTextFiles();
    m_doc.SetConverting(false);
    m_doc.SetScanning(false);
  });
}

bool CMatlabOutput::ChooseNextSequentialChannel(int from) {
  IConversionContext& doc = m_doc;
  for (int i = std::max(from, 0); i < static_cast<int>(doc.ChannelTable().size()); ++i) {
    if (doc.ChannelTable()[i].firstTimeStamp == -1) continue;
    AChannel* channel = doc.Boards()->FindChannel(static_cast<int16_t>(doc.ChannelTable()[i].number));
    if (channel && channel->m_bSelected) {
      doc.SetSequentialIndex(i);
      doc.SetSequentialChannel(channel);
      return true;
    }
  }
  return false;
}

void CMatlabOutput::ChoosePassLayout() {
  m_doc.SetSequentialIndex(-1);
  m_bContinuation = false;
  m_doc.SetSequentialChannel(nullptr);
  m_nFailures = 0;
  if (!m_doc.Boards()->m_bSecondOption) ChooseNextSequentialChannel(0);
}

void CMatlabOutput::StartFromMenu() {
  IConversionContext& doc = m_doc;
  if (!doc.RecordFile() || !doc.Boards()) return;
  doc.SetOutputsReady(false);
  doc.ClearTextMatrixStage();
  const std::optional<std::string> path = doc.Prologue().Target(
      "MatLab file Save As", "MatLab Files (*.mat)|*.mat|All Files (*.*)|*.*||", EOutputFormat::eMatlab, true);
  if (!path) return;
  doc.ClearChannelMarks();
  if (!doc.Prologue().TestCreatePath(*path)) {
    GetShell().Prompt(kCannotCreate, *path, EPromptKind::eInfo, eAnswerOk);
    doc.Log(kCannotCreate, *path);
    // A converter job goes on with its next format.
    return doc.StartNextConverterFormat();
  }
  m_sPath = *path;
  doc.Prologue().ToDataStart();
  if (!CheckEndMark(false)) return doc.StartNextConverterFormat();
  ChoosePassLayout();
  StartPass();
}

void CMatlabOutput::StartForMenuBatch() {
  IConversionContext& doc = m_doc;
  if (!doc.RecordFile() || !doc.Boards()) return;
  doc.BeginBatchStep();
  doc.ClearChannelMarks();
  doc.ClearTextMatrixStage();
  doc.SetSequentialIndex(-1);
  doc.SetSequentialChannel(nullptr);
  m_bContinuation = false;
  m_nFailures = 0;
  if (!doc.Prologue().TestCreatePath(doc.GetOutputPath())) {
    if (m_doc.InBatchMode()) {
      doc.Log(kCannotCreate, doc.GetOutputPath());
      doc.PostBatchResult(eBatchError);
    } else {
      GetShell().Prompt(kCannotCreate, doc.GetOutputPath(), EPromptKind::eInfo, eAnswerOk);
      doc.Log(kCannotCreate, doc.GetOutputPath());
    }
    return;
  }
  m_sPath = doc.GetOutputPath();
  doc.Prologue().ToDataStart();
  if (!CheckEndMark(m_doc.InBatchMode())) return;
  if (g_bMatlabDirectWrite) {
    // The channels write from the file themselves: no collecting pass.
    m_eState = EState::eWriting;
    const EWriteResult result = WriteFile();
    if (result == EWriteResult::eNextPass) return;  // the per-channel passes follow
    const bool written = result == EWriteResult::eWritten;
    doc.Log(written ? "MatLab file " : NotCreatedMessage(), m_sPath);
    doc.ForgetTextFiles();
    doc.SetConverting(false);
    doc.SetScanning(false);
    doc.PostBatchResult(written ? eBatchMatlabDone : eBatchError);
    return;
  }
  // One pass for all channels; with the "sequentially" option the writer
  // then goes on with one pass per channel.
  StartPass();
}

void CMatlabOutput::StartForLineBatch() {
  IConversionContext& doc = m_doc;
  if (!doc.RecordFile() || !doc.Boards()) return;
  doc.BeginBatchStep();
  doc.ClearChannelMarks();
  doc.ClearTextMatrixStage();
  doc.SetOutputsReady(false);
  doc.SetBatchBusy(true);
  const std::string path =
      OutputPathInFolder(doc.Prologue().BatchFolder(), doc.GetSourcePath(), EOutputFormat::eMatlab);
  doc.Prologue().ToDataStart(false);
  if (!doc.Prologue().TestCreatePath(path)) {
    GetShell().Prompt(kCannotCreate, path, EPromptKind::eInfo, eAnswerOk);
    doc.Log(doc.Prologue().CannotCreateMessage(), path);
    doc.SetBatchBusy(false);
    return;
  }
  m_sPath = path;
  if (!CheckEndMark(false)) {
    doc.SetBatchBusy(false);
    return;
  }
  ChoosePassLayout();
  StartPass();
}

void CMatlabOutput::StartPass() {
  IConversionContext& doc = m_doc;
  doc.Prologue().ToDataStart();
  doc.SetConverting(false);
  doc.Prologue().BeginPass(false);
  CSetBoards& boards = *doc.Boards();
  const double start = boards.m_dExportStart;
  const double end = boards.m_dExportEnd;
  auto prepare = [&](AChannel& channel) {
    auto* continuous = dynamic_cast<CContinAnalog*>(&channel);
    if (continuous && continuous->m_nInterleave == 2) return;
    if (!channel.BeginExport(start, end, boards)) ++m_nFailures;
  };
  for (int b = 0; b < boards.GetBoardCount(); ++b) {
    CBoard* board = boards.GetBoard(b);
    for (int c = 0; c < board->GetChannelCount(); ++c) {
      GetShell().PumpOnce();
      if (doc.SequentialIndex() == -1) prepare(*board->GetChannel(c));
    }
    board->ResetPortBuffers();
  }
  // A sequential pass prepares its one channel once.
  if (doc.SequentialIndex() != -1 && doc.SequentialChannel()) prepare(*doc.SequentialChannel());
  m_messages.Clear();
  doc.SetProgress(0);
  doc.UpdateProgress(0);
  m_eState = EState::eCollecting;
  doc.SetOutputsReady(true);
  doc.MarkModified(true);
}

CMatlabOutput::EWriteResult CMatlabOutput::WriteFile() {
  IConversionContext& doc = m_doc;
  if (!m_bContinuation) {
    m_sError.clear();
    std::string error;
    m_hFile.reset(MatOpenReporting(m_sPath.c_str(), "w", error));
    if (!m_hFile) m_sError = error.empty() ? kMatNotCreated : error;
  }
  if (!m_hFile) {
    if (m_doc.InBatchMode()) {
      doc.Log(kMatNotCreated, m_sPath);
      doc.PostBatchResult(eBatchError);
    } else {
      GetShell().Prompt(m_sPath, kMatNotCreated, EPromptKind::eInfo, eAnswerOk);
    }
    m_eState = EState::eNone;
    m_bContinuation = false;
    m_messages.Clear();
    return EWriteResult::eFailed;
  }
  m_eState = EState::eWriting;
  MATFile* file = m_hFile.get();
  CSetBoards& boards = *doc.Boards();
  if (doc.SequentialIndex() == -1) {
    for (int b = 0; b < boards.GetBoardCount(); ++b) {
      CBoard* board = boards.GetBoard(b);
      for (int c = 0; c < board->GetChannelCount(); ++c) {
        GetShell().PumpOnce();
        m_nFailures += board->GetChannel(c)->WriteMatlab(file, boards);
      }
      m_nFailures += board->WriteMatlabPorts(file);
    }
  } else if (doc.SequentialChannel()) {
    m_nFailures += doc.SequentialChannel()->WriteMatlab(file, boards);
  }
  m_nFailures += ::WriteChannelIdNameMap(file, boards);
  m_nFailures += m_messages.WriteStreamVariables(file, g_bVariablesInStruct != 0);
  m_messages.Clear();
  m_eState = EState::eNone;

  if (!boards.m_bSecondOption && ChooseNextSequentialChannel(doc.SequentialIndex() + 1)) {
    m_bContinuation = true;
    StartPass();
    return EWriteResult::eNextPass;
  }
  m_bContinuation = false;
  doc.SetSequentialIndex(-1);
  doc.SetSequentialChannel(nullptr);
  std::string error;
  // A file without any channel (damaged definitions, nothing selected) holds no recording.
  const bool anyChannel = doc.CountExportedItems() > 0;
  // Only a file with everything in it takes its name.
  const bool keep = m_nFailures == 0 && anyChannel;
  bool closedWell = true;
  if (keep)
    closedWell = MatCloseReporting(m_hFile.release(), error) == 0;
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
  doc.PostToMainFrame(WM_CONVERT_NEXT_MATLAB);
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
  const std::string loss = m_doc.DataLossNote();
  report.message1 =
      OutputEndMessage(result == EWriteResult::eWritten, "MatLab file", loss.empty() ? " " : loss, NotCreatedMessage());
  report.name1 = m_sPath;
  // The stream file is an output of its own: reported by its own state.
  report.message2 = report.streamOk ? StreamFileMessage(loss) : "Error in the output file (disk is full)";
  report.name2 = m_doc.GetStreamPath();
  m_doc.PostBatchResult(result == EWriteResult::eWritten && report.streamOk ? eBatchMatlabDone : eBatchError);
}

bool CMatlabOutput::EndAtResyncFailure(const char* cause) {
  // What was collected is written.
  m_eState = EState::eWriting;
  const EWriteResult result = WriteFile();
  if (result == EWriteResult::eNextPass) return false;
  // One line: the cause, then what became of the MATLAB file.
  m_doc.Log(
      std::string(cause) + "; " +
          OutputEndMessage(result == EWriteResult::eWritten, "MatLab file", m_doc.DataLossNote(), NotCreatedMessage()),
      m_sPath);
  m_eState = EState::eNone;
  m_doc.PostBatchResult(eBatchError);
  return true;
}

void CMatlabOutput::Abandon() {
  m_hFile.reset();
  if (IsActive()) {
    m_eState = EState::eNone;
    m_bContinuation = false;
    m_messages.Clear();
  }
}

std::string CMatlabOutput::NotCreatedMessage() const {
  std::string message = "MatLab file is not created";
  if (!m_sError.empty()) message += ": " + m_sError;
  return message;
}

void CMatlabOutput::AddChannelMark(uint16_t id, uint32_t timeStamp) {
  const int16_t number = static_cast<int16_t>(id);
  if (number <= 0 || !m_doc.Boards()) return;
  if (CBoard* board = m_doc.Boards()->GetBoard(number / 10000 - 1)) board->AddMark(number, timeStamp);
}

void CMatlabOutput::GroupStreamMessages(const double* values, int count, const SFieldNameArray* names) {
  m_messages.GroupStreamMessages(values, count, names, m_doc.MaxRateKHz());
}
